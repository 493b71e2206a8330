// drostane: enciphers "input.txt" line by line into "output.txt".
//
// The first integer of the input is read and not used; every line after
// it (starting with the rest of the integer's own line) is enciphered and
// written with a line feed. A read that ends exactly at the end of the
// file yields one more empty line, written too. When the input fails
// before its end (no file, a first token that is not a 32-bit integer),
// nothing is written.
// The lines are read and written whole buffers at a time (encipher_rest).
// Cost: O(input) time; memory: two buffers.
#include <cstdint>

#include "cipher/cipher.hpp"
#include "runframe/run.hpp"

namespace {
constexpr std::string_view kAbout =
    "Enciphers input.txt in the current folder line by line: every letter of\n"
    "BCDFGHJKLMNPQRSTVZ, of AEIOUY (and of their lower-case forms) and every\n"
    "digit becomes the next member of its alphabet, the last the first. The\n"
    "first integer of the file is skipped; the rest of its line and every\n"
    "line after it are enciphered.\n"
    "\n"
    "Reads   input.txt: an integer, then text lines.\n"
    "Writes  every line, enciphered and ended by a line break, to output.txt\n"
    "        (created or emptied); nothing to the console. It does not pause.\n";

void encipher(Input& in, Output& result, Output&) {
  std::int32_t N = 0;
  in.read(N);
  encipher_rest(in, result);
}
}  // namespace

int main(int argc, char** argv) {
  return run(
      {.about = kAbout, .body = encipher, .kernel = &kCipher, .input_buffer = Input::kCopyBuffer},
      argc, argv);
}
