// The cipher against the five-step scan: every buffer path on the bytes
// (from an offset the first byte sets), and drostane's whole-buffer loop
// against the line loop over a standard stream, through a small buffer,
// with either rule for line ends (the first byte's top bit: "\r\n").
#include <algorithm>
#include <cstdint>
#include <string>

#include "cipher/cipher.hpp"
#include "fuzz/bytes.hpp"
#include "runframe/input.hpp"
#include "runframe/output.hpp"
#include "tests/literal_cipher.hpp"
#include "tests/literal_reading.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t offset = data[0] % 32 < size ? data[0] % 32 : 0;
  const std::string bytes(reinterpret_cast<const char*>(data) + offset, size - offset);
  const std::string expected = literal_cipher(bytes);
  std::string out(bytes.size(), '?');
  for (const VectorPath<CipherPass>& path : cipher_paths()) {
    if (path_here(available(path), path.name)) {
      std::fill(out.begin(), out.end(), '?');
      path.fn(bytes.data(), out.data(), bytes.size());
      SAME(out, expected);
    }
  }

  std::FILE* file = std::tmpfile();
  {
    const bool crlf = (data[0] & 0x80) != 0;
    Input in(open_bytes(data + 1, size - 1), 2 + data[0] % 16, crlf);
    Output result(file);
    std::int32_t N = 0;
    in.read(N);
    encipher_rest(in, result);
    result.flush();
    std::rewind(file);
    std::string whole;
    char chunk[4096];
    for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, file)) > 0;) {
      whole.append(chunk, got);
    }
    SAME(whole, literal_drostane(literal::without_mark(std::string(
                                     reinterpret_cast<const char*>(data) + 1, size - 1)),
                                 crlf));
  }
  std::fclose(file);  // the output writes to it and leaves it open
  return 0;
}
