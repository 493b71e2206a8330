// The decisions of decoder/growth.hpp.
#include "decoder/growth.hpp"

#include <algorithm>
#include <limits>

#include "decoder/entries.hpp"

std::size_t first_pass_entries(long long file_size) {
  const auto affordable =
      static_cast<std::size_t>(std::max(file_size, 0LL) / 3 * 2 / sizeof(PackedCount));
  return std::max(kFirstPassEntries, affordable);
}

std::size_t expected_words(std::size_t announced, long long file_size, long long read,
                           std::size_t counted) {
  if (read <= 0 || file_size < 0) return announced;
  const double words =
      static_cast<double>(file_size) / static_cast<double>(read) * static_cast<double>(counted);
  return words < static_cast<double>(announced) ? static_cast<std::size_t>(words) : announced;
}

// The pace since the last growth, not since the start: a list's new
// classes most often come ever more slowly.
std::size_t room_at_rate(Pace& pace, std::size_t now, std::size_t index, std::size_t expected,
                         std::size_t least, std::size_t most) {
  const std::size_t classes = now / 4 * 3;
  const std::size_t words = index + 1;
  const std::size_t rest = expected > words ? expected - words : 0;
  const std::size_t added = classes - std::min(classes, pace.classes);
  const std::size_t span = std::max<std::size_t>(1, words - std::min(words, pace.words));
  const std::size_t projected = classes + added / span * rest + added % span * rest / span;
  pace = Pace{classes, words};
  return std::clamp(projected / 2 * 3, least, most);
}

std::size_t next_packed_entries(Pace& pace, std::size_t now, std::size_t index,
                                std::size_t expected) {
  if (now < kDoublingEntries) return 2 * now;
  return room_at_rate(pace, now, index, expected, 2 * now, kLeap * now);
}

// A wide class costs about 24 bytes where the classes come at an even
// pace, and up to 86 in a table that leapt just as they stopped coming;
// past the trusted share, at most 24 bytes a word expected (all of them
// new classes); a wide32 class 42 to 150.
std::size_t next_class_entries(Pace& pace, std::size_t now, std::size_t index,
                               std::size_t expected) {
  const bool trusted = index >= expected / kTrustedPace;
  return room_at_rate(pace, now, index, expected, now + now / 2,
                      trusted ? std::numeric_limits<std::size_t>::max() : 4 * now);
}
