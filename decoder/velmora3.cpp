// velmora3: velmora with the exchange form of ordina. Both forms sort, so
// the two give the same bytes on every input (the form changed only what
// a pair test costs): the message of "input.txt" and "\n\n\t" on the
// console, the message alone in "output.txt", then the pause "pause".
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
    "for each word, in order, it counts the words of the list that are\n"
    "anagrams of it (the same bytes in any order, itself included) and takes\n"
    "the word's character at that place, counted from 1.\n\n"
    "Reads   input.txt: a count N, then N words separated by whitespace.\n"
    "Writes  the message, then two line breaks and a tab, to the console, and\n"
    "        the message alone to output.txt (created or emptied).\n"
    "Then it waits for a key press (on Windows the command processor's pause).\n";
}  // namespace

int main(int argc, char** argv) {
  begin_run("velmora3");
  if (answered(argc, argv, kAbout)) return exit_status();
  Input in("input.txt");
  Output out = Output::result_file(in);
  if (out.is_input_file()) {
    final_pause("pause");
    return exit_status();
  }

  const BigVector<char> stringaout = decode_input(in, AnagramKey::sorted);
  const std::string_view message(stringaout.data(), stringaout.size());
  Output console = Output::console();
  console.put(message);
  console.put("\n\n\t");
  console.flush();
  out.put(message);

  in.close();
  out.close();
  final_pause("pause");
  return exit_status();
}
