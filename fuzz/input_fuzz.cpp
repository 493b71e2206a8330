// The reader against formatted std::istream extraction in the "C" locale,
// on any bytes, with the reader's one difference: a failed read stores
// nothing. The first byte sets the buffer size (1 to 128 bytes: tokens
// cross refills, and some buffers hold the 64 bytes of a mask) and the
// line-end rule (top bit: one '\r' before '\n' belongs to the line end,
// as a "\r\n" host's text stream reads it), the next six a sequence of
// sixteen reads; the rest is the data (a byte order mark at its start is
// not data); a read of words may take several at a time. The reader's
// reads of the data alternate between a whole buffer and a short one
// (1 to 80 bytes, from the last byte), through the system-call seam
// (runframe/posix_calls.hpp): a short read leaves an earlier, longer
// read's bytes past its end, where a test of an inline edge one byte
// too loose would look. Every pass of the search for a token's end is
// also fed the data against a byte loop.
#include <algorithm>
#include <cstdint>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>

#include "fuzz/bytes.hpp"
#include "runframe/input.hpp"
#include "runframe/posix_calls.hpp"
#include "runframe/scan.hpp"
#include "tests/literal_reading.hpp"

namespace {
std::size_t short_read = 1;  // this input's short read
bool read_short = false;     // whether the next read is the short one

// Every other read at most `short_read` bytes.
ssize_t alternating_read(int fd, void* into, size_t size) {
  const size_t most = read_short ? std::min(size, short_read) : size;
  read_short = !read_short;
  return host::system_calls().read(fd, into, most);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 7) return 0;
  const std::size_t buffer = 1 + (data[0] & 0x7f);
  const bool crlf = (data[0] & 0x80) != 0;
  std::uint64_t ops = 0;
  for (int i = 1; i <= 6; ++i) ops = ops << 8 | data[i];
  const std::uint8_t* text = data + 7;
  const std::size_t length = size - 7;

  // Every pass of the search for a token's end, on the data itself.
  {
    const char* begin = reinterpret_cast<const char*>(text);
    const char* end = begin + length;
    const char* first = begin;
    while (first != end &&
           std::string_view(" \t\n\v\f\r", 6).find(*first) == std::string_view::npos)
      ++first;
    for (const VectorPath<FindSpace>& path : find_space_paths()) {
      if (!path_here(available(path), path.name)) continue;
      SAME(path.fn(begin, end), first);
      SAME(find_space(begin, end, path.fn, true), first);
    }
  }

  short_read = 1 + data[size - 1] % 80;
  read_short = false;
  host::posix_calls() = host::system_calls();
  host::posix_calls().read = alternating_read;
  Input in(open_bytes(text, length), buffer, crlf);
  std::istringstream ref(
      literal::without_mark(std::string(reinterpret_cast<const char*>(text), length)));
  for (int op = 0; op < 16; ++op, ops >>= 3) {
    switch (ops % 4) {
      case 0: {
        std::int32_t mine = -77;
        std::int32_t theirs = 0;
        const bool ok = in.read(mine);
        SAME(ok, static_cast<bool>(ref >> theirs));
        SAME(mine, ok ? theirs : -77);
        break;
      }
      case 1: {
        // Up to eight words at a time, each as the stream gives it.
        const std::size_t most = 1 + ops / 4 % 8;
        std::size_t matched = 0;
        const std::size_t taken = in.read_words(most, [&](std::string_view mine) {
          std::string theirs;
          SAME(static_cast<bool>(ref >> theirs), true);
          SAME(std::string(mine), theirs);
          ++matched;
        });
        SAME(taken, matched);
        if (taken < most) {
          std::string theirs;
          SAME(static_cast<bool>(ref >> theirs), false);
        }
        break;
      }
      case 2: {
        std::string_view mine = "kept";
        std::string theirs;
        const bool ok = in.read_word(mine);
        SAME(ok, static_cast<bool>(ref >> theirs));
        SAME(std::string(mine), ok ? theirs : std::string("kept"));
        // The view's slack is readable (ASan would stop here).
        volatile char past = 0;
        for (std::size_t i = 0; ok && i < Input::kSlack; ++i)
          past = past ^ mine.data()[mine.size() + i];
        break;
      }
      default: {
        // The rest, span by span, against the stream's remaining bytes.
        std::string mine;
        for (auto span = in.read_span(); !span.empty(); span = in.read_span()) {
          mine.append(span.data(), span.size());
        }
        std::string theirs;
        if (ref.good()) {
          theirs.assign(std::istreambuf_iterator<char>(ref), std::istreambuf_iterator<char>());
          if (crlf) {
            // One '\r' before each '\n' goes.
            std::string lines;
            for (std::size_t i = 0; i < theirs.size(); ++i) {
              if (!(theirs[i] == '\r' && i + 1 < theirs.size() && theirs[i + 1] == '\n')) {
                lines += theirs[i];
              }
            }
            theirs = lines;
          }
          ref.setstate(std::ios::eofbit);
        } else {
          ref.setstate(std::ios::failbit);
        }
        SAME(mine, theirs);
        break;
      }
    }
    SAME(in.at_end(), ref.eof());
    SAME(in.failed(), ref.fail());
  }
  host::posix_calls() = host::system_calls();
  return 0;
}
