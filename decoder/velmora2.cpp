// velmora2: decodes the message of "input.txt" with the digit-count test
// (seanagramma3); prints the message and " \n", writes the message alone
// to "output.txt", then pauses with "PAUSE".
#include <string_view>

#include "decoder/decode.hpp"
#include "runframe/run.hpp"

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

void decode(Input& in, Output& result, Output& console) {
  const BigVector<char> stringaout = decode_input(in, AnagramKey::digits);
  const std::string_view message(stringaout.data(), stringaout.size());
  console.put(message);
  console.put(" \n");
  result.put(message);
}
}  // namespace

int main(int argc, char** argv) {
  return run({kAbout, decode}, argc, argv);
}
