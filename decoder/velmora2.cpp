// velmora2: decodes the message of "input.txt" with the digit-count test;
// prints the message and " \n", writes the message alone to
// "output.txt", then pauses with "PAUSE".
#include "decoder/decode.hpp"

int main() {
  return run_decoder(digit_key, " \n", "PAUSE");
}
