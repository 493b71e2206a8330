// velmora2: decodes the message of "input.txt" with the digit-count test
// (seanagramma3); prints the message and " \n", writes the message alone
// to "output.txt", then pauses with "PAUSE".
#include <string_view>

#include "decoder/decode.hpp"
#include "runframe/about.hpp"
#include "runframe/input.hpp"
#include "runframe/memory.hpp"
#include "runframe/output.hpp"
#include "runframe/pause.hpp"
#include "runframe/report.hpp"

namespace {
constexpr std::string_view kAbout =
    "Decodes a message from the word list in input.txt in the current folder:\n"
    "for each word, in order, it counts the words of the list (itself\n"
    "included) that hold each decimal digit as often as it does, other bytes\n"
    "not counting, and takes the word's character at that place, counted\n"
    "from 1.\n\n"
    "Reads   input.txt: a count N, then N words separated by whitespace.\n"
    "Writes  the message, then a blank and a line break, to the console, and\n"
    "        the message alone to output.txt (created or emptied).\n"
    "Then it waits for a key press (on Windows the command processor's PAUSE).\n";
}  // namespace

int main(int argc, char** argv) {
  begin_run("velmora2");
  if (answered(argc, argv, kAbout)) return exit_status();
  Input in("input.txt");
  Output out = Output::result_file(in);
  if (out.is_input_file()) {
    final_pause("PAUSE");
    return exit_status();
  }

  const BigVector<char> stringaout = decode_input(in, AnagramKey::digits);
  const std::string_view message(stringaout.data(), stringaout.size());
  Output console = Output::console();
  console.put(message);
  console.put(" \n");
  console.flush();
  out.put(message);

  in.close();
  out.close();
  final_pause("PAUSE");
  return exit_status();
}
