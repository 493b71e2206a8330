// velmora3: decodes the message of "input.txt" with the sort-based anagram test;
// prints the message and "\n\n\t", writes the message alone to
// "output.txt", then pauses with "pause".
#include "decoder/decode.hpp"
#include "runframe/about.hpp"
#include "runframe/report.hpp"

int main(int argc, char** argv) {
  begin_run("velmora3");
  if (answered(argc, argv, kAnagramAbout)) return exit_status();
  return run_decoder(sorted_key, "\n\n\t", "pause");
}
