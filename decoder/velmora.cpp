// velmora, velmora2 and velmora3: one source, built under each name. Each
// decodes the message of "input.txt" and writes it alone to "output.txt",
// then pauses. velmora and velmora3 (the same bytes on every input) use
// the sort-based anagram test (two words pass when they hold the same
// bytes in some order) and print the message and "\n\n\t"; velmora2 uses
// the digit-count test (seanagramma3) and prints the message and " \n".
#include <string_view>

#include "decoder/decode.hpp"
#include "runframe/run.hpp"

namespace {
constexpr bool kDigitCounts = std::string_view(SUITE_PROGRAM) == "velmora2";

constexpr std::string_view kAboutSorted =
    "Decodes a message from the word list in input.txt in the current folder:\n"
    "for each word, in order, it counts the words of the list that are\n"
    "anagrams of it (the same bytes in any order, itself included) and takes\n"
    "the word's character at that place, counted from 1.\n\n"
    "Reads   input.txt: a count N, then N words separated by whitespace.\n"
    "Writes  the message, then two line breaks and a tab, to the console, and\n"
    "        the message alone to output.txt (created or emptied).\n"
    "Then it waits for a key press (on Windows the command processor's pause).\n";
constexpr std::string_view kAboutDigits =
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
  if constexpr (kDigitCounts) {
    write_message(in, AnagramKey::digits, " \n", result, console);
  } else {
    write_message(in, AnagramKey::sorted, "\n\n\t", result, console);
  }
}
}  // namespace

int main(int argc, char** argv) {
  return run({kDigitCounts ? kAboutDigits : kAboutSorted, decode, &kKeySort}, argc, argv);
}
