#include "decoder/keys.hpp"

bool packed_sorted_vector(const char* word, std::size_t length, std::uint64_t& key) {
  return keys_detail::sorted<keys_detail::sort_lanes_vector>(word, length, key);
}
bool packed_sorted_portable(const char* word, std::size_t length, std::uint64_t& key) {
  return keys_detail::sorted<keys_detail::sort_lanes_portable>(word, length, key);
}
bool packed_digits(const char* word, std::size_t length, std::uint64_t& key) {
  return keys_detail::digits(word, length, key);
}
