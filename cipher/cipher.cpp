#include "cipher/cipher.hpp"

// Defined in this order, so constructed in this order: the strings, then
// the lengths taken from them, then the table built from both.
const std::string cmaius = "BCDFGHJKLMNPQRSTVZ";
const std::string cminus = "bcdfghjklmnpqrstvz";
const std::string vmaius = "AEIOUY";
const std::string vminus = "aeiouy";
const std::string numeri = "0123456789";
const std::int32_t nc = static_cast<std::int32_t>(cmaius.size());
const std::int32_t nv = static_cast<std::int32_t>(vmaius.size());
const std::int32_t nn = static_cast<std::int32_t>(numeri.size());

namespace {

// One step of the rule: the member after `c` in `alfabeto` (first `bound`
// members), cyclically; `c` itself when it is not a member.
unsigned char step(unsigned char c, const std::string& alfabeto, std::int32_t bound) {
  for (std::int32_t i = 0; i < bound; ++i) {
    if (static_cast<unsigned char>(alfabeto[static_cast<std::size_t>(i)]) == c) {
      return static_cast<unsigned char>(
          alfabeto[static_cast<std::size_t>(i + 1 == bound ? 0 : i + 1)]);
    }
  }
  return c;
}

std::array<unsigned char, 256> build_table() {
  std::array<unsigned char, 256> t{};
  for (int b = 0; b < 256; ++b) {
    unsigned char c = static_cast<unsigned char>(b);
    c = step(c, cmaius, nc);
    c = step(c, cminus, nc);
    c = step(c, vmaius, nv);
    c = step(c, vminus, nv);
    c = step(c, numeri, nn);
    t[static_cast<std::size_t>(b)] = c;
  }
  return t;
}

}  // namespace

const std::array<unsigned char, 256> tabella = build_table();

std::string criptariga(std::string riga) {
  const unsigned char* t = tabella.data();
  for (char& c : riga) c = static_cast<char>(t[static_cast<unsigned char>(c)]);
  return riga;
}
