// The line cipher: the table against a literal transcription of the
// five-step scan, the cipher's properties, and drostane end to end.
#include "cipher/cipher.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <optional>
#include <random>
#include <string>

#include "runframe/host.hpp"
#include "tests/harness.hpp"
#include "tests/literal_cipher.hpp"

namespace {

// The line enciphered by the path the programs take.
std::string enciphered(std::string line) {
  encipher(line.data(), line.data(), line.size());
  return line;
}

std::string repeat(std::string line, int times) {
  for (int i = 0; i < times; ++i) line = enciphered(line);
  return line;
}

TEST(Cipher, TableMatchesLiteralScanForEveryByte) {
  for (int b = 0; b < 256; ++b) {
    const std::string one(1, static_cast<char>(b));
    EXPECT_EQ(enciphered(one), literal_cipher(one)) << "byte " << b;
  }
}

TEST(Cipher, MatchesLiteralScanOnRandomLines) {
  std::mt19937 rng(31);
  for (int round = 0; round < 2000; ++round) {
    std::string line(rng() % 100, '\0');
    for (char& c : line) c = static_cast<char>(rng() % 256);
    ASSERT_EQ(enciphered(line), literal_cipher(line)) << testing::PrintToString(line);
  }
}

TEST(Cipher, TableOfCases) {
  const std::pair<std::string, std::string> cases[] = {
      {"BCZ", "CDB"},
      {"bcz", "cdb"},
      {"AEY", "EIA"},
      {"aey", "eia"},
      {"0189", "1290"},
      {"WXwx", "WXwx"},
      {" \t!,.;\r", " \t!,.;\r"},
      {"\xe9\x80\xff", "\xe9\x80\xff"},
      {"", ""},
      {"Hello, World 2026!", "Jimmu, Wusmf 3137!"},
  };
  for (const auto& [in, out] : cases) {
    EXPECT_EQ(enciphered(in), out) << in;
    EXPECT_EQ(enciphered(in).size(), in.size());
  }
}

TEST(Cipher, CaseMovesInStep) {
  for (char c = 'A'; c <= 'Z'; ++c) {
    const char lower = static_cast<char>(std::tolower(c));
    EXPECT_EQ(enciphered(std::string(1, lower))[0],
              std::tolower(static_cast<unsigned char>(enciphered(std::string(1, c))[0])));
  }
}

TEST(Cipher, CyclesGiveTheLineBack) {
  const std::string consonants = "BCDFGHJKLMNPQRSTVZbcdfghjklmnpqrstvz";
  const std::string vowels = "AEIOUYaeiouy";
  const std::string numeri = "0123456789";
  EXPECT_EQ(repeat(consonants, 18), consonants);
  EXPECT_NE(repeat(consonants, 9), consonants);
  EXPECT_EQ(repeat(vowels, 6), vowels);
  EXPECT_NE(repeat(vowels, 3), vowels);
  EXPECT_EQ(repeat(numeri, 10), numeri);
  EXPECT_NE(repeat(numeri, 5), numeri);
  const std::string line = "The Quick brown fox, 2026: WXYZ wxyz!";
  EXPECT_EQ(repeat(line, 90), line);
  EXPECT_NE(repeat(line, 45), line);
}

// What drostane writes for `data`, read through a `buffer`-byte reader
// with the given line-end rule: its first integer, then encipher_rest.
std::string cipher_rest(const std::string& data, std::size_t buffer, bool crlf) {
  std::FILE* out_file = scratch_file("");
  Input in(scratch_file(data), buffer, crlf);
  Output out(out_file);
  std::int32_t N = 0;
  in.read(N);
  encipher_rest(in, out);
  out.flush();
  std::rewind(out_file);
  std::string written;
  char chunk[256];
  for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, out_file)) > 0;) {
    written.append(chunk, got);
  }
  std::fclose(out_file);  // the output writes to it and leaves it open
  return written;
}

// A pass of the buffer cipher, on every byte value at every offset and
// length around the vector widths (16, 32, 64 bytes), against the
// five-step scan.
void expect_pass_matches_literal_scan(CipherPass pass) {
  std::string all;
  for (int round = 0; round < 3; ++round) {
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  }
  const std::string expected = literal_cipher(all);
  for (std::size_t offset = 0; offset < 40; ++offset) {
    for (const std::size_t length :
         {std::size_t{0}, std::size_t{1}, std::size_t{15}, std::size_t{16}, std::size_t{17},
          std::size_t{31}, std::size_t{32}, std::size_t{33}, std::size_t{63}, std::size_t{64},
          std::size_t{65}, std::size_t{129}, all.size() - offset}) {
      SCOPED_TRACE(testing::Message() << "offset " << offset << " length " << length);
      std::string out(length, '?');
      pass(all.data() + offset, out.data(), length);
      EXPECT_EQ(out, expected.substr(offset, length));
    }
  }
}

// Each path is a test of its own: a reported skip where this run's level
// does not allow it.
class CipherPaths : public testing::TestWithParam<VectorPath<CipherPass>> {};

TEST_P(CipherPaths, MatchesLiteralScan) {
  if (!available(GetParam())) GTEST_SKIP() << GetParam().name << " is above this run's level";
  expect_pass_matches_literal_scan(GetParam().fn);
}

INSTANTIATE_TEST_SUITE_P(Paths, CipherPaths, testing::ValuesIn(cipher_paths()),
                         path_name<testing::TestParamInfo<VectorPath<CipherPass>>>);

// The path the programs take enciphers in place.
TEST(Cipher, EnciphersInPlace) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  std::string in_place = all;
  encipher(in_place.data(), in_place.data(), in_place.size());
  EXPECT_EQ(in_place, literal_cipher(all));
}

// The whole-buffer loop against the line loop on random files, with
// buffers small enough that lines and "\r\n" cross refills, under both
// rules for line ends.
TEST(Cipher, WholeBuffersMatchTheLineLoop) {
  std::mt19937 rng(31337);
  const std::string alphabet("0123 \n\r\tabzAE\x1a\xffx-+", 19);
  for (int round = 0; round < 3000; ++round) {
    std::string data;
    const int length = static_cast<int>(rng() % 60);
    for (int i = 0; i < length; ++i) data += alphabet[rng() % alphabet.size()];
    const bool crlf = round % 2 == 1;  // both rules for line ends
    const std::string written = cipher_rest(data, 2 + rng() % 9, crlf);
    ASSERT_EQ(written, literal_drostane(data, crlf)) << testing::PrintToString(data) << crlf;
  }
}

struct LineCase {
  const char* what;
  std::string input;  // kNoFile: no input file
  std::string output;
  // Where a "\r\n" host reads the input otherwise (it holds "\r\n"): what
  // is written there, before the text stream writes each "\n" as "\r\n".
  std::optional<std::string> crlf_output = std::nullopt;
};

TEST(DrostaneProgram, EndToEnd) {
  const std::string abc = enciphered("abc");
  const std::string def = enciphered("def");
  const std::string ghi = enciphered("ghi");
  const LineCase cases[] = {
      {"final line feed", "3\nabc\ndef\nghi\n", "\n" + abc + "\n" + def + "\n" + ghi + "\n\n"},
      {"no final line feed", "3\nabc\ndef\nghi", "\n" + abc + "\n" + def + "\n" + ghi + "\n"},
      {"integer alone", "3", ""},
      {"integer and one line feed", "3\n", "\n\n"},
      {"blank after the integer", "3 abc\n", " " + abc + "\n\n"},
      {"letters right after the integer", "3abc", abc + "\n"},
      {"empty line inside", "1\nabc\n\ndef", "\n" + abc + "\n\n" + def + "\n"},
      {"CRLF kept", "2\r\nabc\r\n", "\r\n" + abc + "\r\n\n", "\n" + abc + "\n\n"},
      {"integer after blank lines", "\n\n 7\nabc", "\n" + abc + "\n"},
      {"empty file", "", ""},
      {"whitespace only", " \n\t\n", ""},
      {"missing file", kNoFile, ""},
      {"non-numeric first token", "abc\ndef\n", ""},
      {"integer out of range", "99999999999\nabc\n", ""},
      {"NUL and high bytes", std::string("0\n\0a\xff\n", 6), std::string("\n\0e\xff\n\n", 6)},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string output = host::kCrlfLines && c.crlf_output ? *c.crlf_output : c.output;
    expect_run("drostane", input_file("input.txt", c.input), "", output);
  }
}

// Line ends where text lines end "\r\n" (Windows): a '\r' right before a
// '\n' belongs to the line end, every other byte (a lone '\r', 0x1a) to
// the line. `lines` is what the line loop writes, one "\n" a line; the
// host's text stream then writes each "\n" as "\r\n". Checked through the
// reader's "\r\n" rule on every host, and end to end on Windows.
struct LineEndCase {
  const char* what;
  std::string input;
  std::string lines;
};

const LineEndCase kLineEnds[] = {
    {"LF only", "1\nab\ncd\n", "\nec\ndf\n\n"},
    {"CRLF", "1\r\nab\r\ncd\r\n", "\nec\ndf\n\n"},
    {"a lone CR", "1\nab\rcd\n", "\nec\rdf\n\n"},
    {"CR CR LF", "1\nab\r\r\ncd", "\nec\r\ndf\n"},
    {"0x1a in a line",
     "1\nab\x1a"
     "cd\nef\n",
     "\nec\x1a"
     "df\nig\n\n"},
    {"no final line end", "1\nab\r\ncd", "\nec\ndf\n"},
    {"a CR at the very end", "1\nab\r", "\nec\r\n"},
};

TEST(DrostaneLineEnds, ReaderRuleForCrlfHosts) {
  for (const LineEndCase& c : kLineEnds) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(literal_drostane(c.input, true), c.lines);
    for (const std::size_t buffer : {std::size_t{2}, std::size_t{3}, std::size_t{1} << 16}) {
      const std::string written = cipher_rest(c.input, buffer, true);
      EXPECT_EQ(written, c.lines) << "buffer " << buffer;
    }
  }
}

TEST(DrostaneLineEnds, EndToEndOnWindows) {
  if (!host::kCrlfLines) GTEST_SKIP() << "a host whose text lines end \"\\r\\n\"";
  for (const LineEndCase& c : kLineEnds) {
    SCOPED_TRACE(c.what);
    expect_run("drostane", {{"input.txt", c.input}}, "", c.lines);  // written as "\r\n"
  }
}

TEST(DrostaneProgram, FirstIntegerDoesNotChangeTheLoop) {
  const std::string body = "\nabc\nWorld 42\n\n";
  const RunResult zero = run_program("drostane", {{"input.txt", "0" + body}});
  ASSERT_TRUE(zero.output.has_value());
  EXPECT_FALSE(zero.output->empty());
  for (const char* n : {"1", "100", "-5"}) {
    EXPECT_EQ(run_program("drostane", {{"input.txt", n + body}}).output, zero.output) << n;
  }
}

TEST(DrostaneProgram, LongLinesPassWhole) {
  std::string line(1 << 20, 'a');
  line[12345] = 'Z';
  std::string expected(1 << 20, 'e');
  expected[12345] = 'B';
  expect_run("drostane", {{"input.txt", "1\n" + line}}, "", "\n" + expected + "\n");
}

// The suites that run once more under each vector level.
RUN_AT_EVERY_LEVEL(DrostaneProgram);
RUN_AT_EVERY_LEVEL(DrostaneLineEnds);

}  // namespace
