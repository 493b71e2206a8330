// velmora and velmora3 (one source, built under both names: the two
// forms of ordina they were written with both sort, so they give the same
// bytes on every input): decodes the message of "input.txt" with the
// sort-based anagram test (seanagramma); prints the message and "\n\n\t",
// writes the message alone to "output.txt", then pauses with "pause".
#include <string_view>

#include "decoder/decode.hpp"
#include "runframe/run.hpp"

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

void decode(Input& in, Output& result, Output& console) {
  const BigVector<char> stringaout = decode_input(in, AnagramKey::sorted);
  const std::string_view message(stringaout.data(), stringaout.size());
  console.put(message);
  console.put("\n\n\t");
  result.put(message);
}
}  // namespace

int main(int argc, char** argv) {
  return run({kAbout, decode}, argc, argv);
}
