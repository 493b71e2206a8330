// How the literal references read their bytes, as the programs do: a
// byte order mark at the very start of the file is not data; a read that
// fails stores nothing, and every read after it fails too. Shared by the
// tests and the fuzz harnesses.
#pragma once

#include <sstream>
#include <string>

namespace literal {

inline std::string without_mark(std::string text) {
  if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);
  return text;
}

// A standard stream whose failed reads keep the target as it was.
class Reader {
 public:
  explicit Reader(const std::string& bytes) : in_(without_mark(bytes)) {}
  template <typename T>
  bool read(T& target) {
    T value{};
    if (!(in_ >> value)) return false;
    target = value;
    return true;
  }

 private:
  std::istringstream in_;
};

}  // namespace literal
