// What a text stream does to line ends on the host the programs are built
// for: Windows ends a text line with "\r\n", every other host with "\n".
#pragma once

namespace host {
#ifdef _WIN32
inline constexpr bool kCrlfLines = true;
#else
inline constexpr bool kCrlfLines = false;
#endif
}  // namespace host
