// velmora3: decodes the message of "input.txt" with the sort-based anagram test;
// prints the message and "\n\n\t", writes the message alone to
// "output.txt", then pauses with "pause".
#include "decoder/decode.hpp"
#include "runframe/about.hpp"

int main(int argc, char** argv) {
  if (answered(argc, argv, "velmora3", kAnagramAbout)) return 0;
  return run_decoder(sorted_key, "\n\n\t", "pause");
}
