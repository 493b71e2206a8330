// velmora: decodes the message of "input.txt" with the sort-based anagram test;
// prints the message and "\n\n\t", writes the message alone to
// "output.txt", then pauses with "pause".
#include "decoder/decode.hpp"

int main() {
  return run_decoder(sorted_key, "\n\n\t", "pause");
}
