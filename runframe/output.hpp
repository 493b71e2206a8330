// Result writing shared by every program.
//
// "output.txt" is opened for writing with truncation (created or emptied)
// before anything is read. A file that cannot be opened gives a null
// handle: every write to it is then dropped without notice, as the
// programs report nothing. Text goes out byte for byte; integers in plain
// decimal, a '-' only when negative, no line break after.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string_view>

inline constexpr const char* kOutputFile = "output.txt";

// Creates or empties "output.txt"; null when that is not possible.
std::FILE* open_output();
// Closes a handle from open_output (null is fine).
void close_output(std::FILE* out);

// Writes the bytes of `text`; nothing when `out` is null.
void put(std::FILE* out, std::string_view text);
// Writes `value` in plain decimal; nothing when `out` is null.
void put_int(std::FILE* out, std::int64_t value);
