// The literal map sweep (the rule written out: full table, one pass), as a program
// reading "input.txt" and writing "output.txt" through file streams: the
// baseline kelvaris is measured against.
#include <fstream>

#include "tests/literal_sweep.hpp"

int main() {
  std::fstream in;
  std::fstream out;
  in.open("input.txt", std::ios::in);
  out.open("output.txt", std::ios::out);
  if (const auto result = literal_sweep(in)) out << *result;
  out.close();
  in.close();
  return 0;
}
