// Runs that cannot use a file, end to end with real files: each says so in
// one line on standard error, "PROGRAM: FILE: REASON", does everything
// else a run does (the console text, output.txt as far as it can be
// written), exits 1 and never changes its input. Where the failing file is
// one the program writes nothing to, the run is a clean one.
// Also: a byte order mark at the start of the input changes no result.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "tests/harness.hpp"

namespace fs = std::filesystem;

namespace {

bool writes_file(const std::string& name) {
  return name != "quorvel2" && name != "fendaro2";
}

bool writes_console(const std::string& name) {
  return name.starts_with("velmora") || name == "quorvel2" || name == "fendaro2";
}

// What the program gives when its input cannot be read at all.
std::string failed_console(const std::string& name) {
  if (name == "velmora" || name == "velmora3") return "\n\n\t";
  if (name == "velmora2") return " \n";
  if (name == "quorvel2" || name == "fendaro2") return "0";
  return "";
}
std::string failed_output(const std::string& name) {
  return name == "fendaro" ? "0" : "";
}

constexpr bool kPosix =
#ifdef _WIN32
    false;
#else
    true;
#endif

enum class Fails { input, result, console };
// What the console and output.txt then hold.
enum class Bytes { clean, failed_stream, none };

struct Case {
  const char* what;
  bool posix_only;
  bool unprivileged;   // run as a user the file's permissions bind
  bool input_present;  // else `setup` makes what stands in its place
  std::function<void(const fs::path& dir, const std::string& input)> setup;
  ConsoleKind console;
  Fails fails;
  // The reason, by the program: its input's name may be in it.
  std::function<std::string(const std::string& input)> reason;
  Bytes console_bytes;
  Bytes output_bytes;  // none: output.txt is not checked (not a regular file, or unchanged junk)
  // Whether the file fails only when the program writes to it (a full
  // device takes an open and no bytes), else whenever it is opened.
  bool fails_when_written = false;
  // A second line, after the first: the input could not be opened and
  // output.txt, opened, turned out to be that input.
  bool also_input_itself = false;
};

std::function<std::string(const std::string&)> error(int e) {
  return [e](const std::string&) { return std::string(std::strerror(e)); };
}

// Mode 0222: anyone may write the file, nobody read it.
void make_write_only(const fs::path& file) {
  set_permissions(file, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write);
}

// The reason when output.txt is the input itself.
std::string itself(const std::string& input) {
  return "is " + input + " itself: nothing was read, computed or written";
}

void replace_output(const fs::path& dir) {
  fs::remove(dir / "output.txt");
}

const Case kCases[] = {
    {"output.txt on a full disk", true, false, true,
     [](const fs::path& dir, const std::string&) {
       replace_output(dir);
       fs::create_symlink("/dev/full", dir / "output.txt");
     },
     ConsoleKind::captured, Fails::result, error(ENOSPC), Bytes::clean, Bytes::none, true},
    {"output.txt a directory", false, false, true,
     [](const fs::path& dir, const std::string&) {
       replace_output(dir);
       fs::create_directory(dir / "output.txt");
     },
     ConsoleKind::captured, Fails::result, error(kPosix ? EISDIR : EACCES), Bytes::clean,
     Bytes::none},
    {"read-only output.txt", true, true, true,
     [](const fs::path& dir, const std::string&) {
       set_permissions(dir / "output.txt", fs::perms::owner_read);
     },
     ConsoleKind::captured, Fails::result, error(EACCES), Bytes::clean, Bytes::none},
    {"input a directory", false, false, false,
     [](const fs::path& dir, const std::string& input) { fs::create_directory(dir / input); },
     ConsoleKind::captured, Fails::input, error(kPosix ? EISDIR : EACCES), Bytes::failed_stream,
     Bytes::failed_stream},
    {"missing input", false, false, false, [](const fs::path&, const std::string&) {},
     ConsoleKind::captured, Fails::input, error(ENOENT), Bytes::failed_stream,
     Bytes::failed_stream},
    {"output.txt a symbolic link to the input", true, false, true,
     [](const fs::path& dir, const std::string& input) {
       replace_output(dir);
       fs::create_symlink(input, dir / "output.txt");
     },
     ConsoleKind::captured, Fails::result, itself, Bytes::none, Bytes::none},
    {"output.txt a hard link to the input", true, false, true,
     [](const fs::path& dir, const std::string& input) {
       replace_output(dir);
       fs::create_hard_link(dir / input, dir / "output.txt");
     },
     ConsoleKind::captured, Fails::result, itself, Bytes::none, Bytes::none},
    // output.txt the input, whatever the input's permissions: told before
    // either is opened, one line, nothing read (an unreadable input is not
    // reported) or written.
    {"read-only input hard-linked as output.txt", true, true, true,
     [](const fs::path& dir, const std::string& input) {
       replace_output(dir);
       set_permissions(dir / input,
                       fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
       fs::create_hard_link(dir / input, dir / "output.txt");
     },
     ConsoleKind::captured, Fails::result, itself, Bytes::none, Bytes::none},
    {"input of mode 0000 hard-linked as output.txt", true, true, true,
     [](const fs::path& dir, const std::string& input) {
       replace_output(dir);
       set_permissions(dir / input, fs::perms::none);
       fs::create_hard_link(dir / input, dir / "output.txt");
     },
     ConsoleKind::captured, Fails::result, itself, Bytes::none, Bytes::none},
    {"unreadable input symlinked as output.txt", true, true, true,
     [](const fs::path& dir, const std::string& input) {
       replace_output(dir);
       make_write_only(dir / input);
       fs::create_symlink(input, dir / "output.txt");
     },
     ConsoleKind::captured, Fails::result, itself, Bytes::none, Bytes::none},
    // A symbolic link is followed, and what it names created when
    // missing: a link to the missing input creates an empty input, which
    // then is output.txt itself, so nothing is written.
    {"output.txt a link to the missing input", true, false, false,
     [](const fs::path& dir, const std::string& input) {
       replace_output(dir);
       fs::create_symlink(input, dir / "output.txt");
     },
     ConsoleKind::captured, Fails::input, error(ENOENT), Bytes::none, Bytes::none, false, true},
    {"standard output closed", true, false, true, [](const fs::path&, const std::string&) {},
     ConsoleKind::closed, Fails::console, error(EBADF), Bytes::none, Bytes::clean, true},
    // The console's reader has gone (a pipe into `head -c1`): reported,
    // and output.txt is still written in full.
    {"standard output a pipe with no reader", true, false, true,
     [](const fs::path&, const std::string&) {}, ConsoleKind::broken_pipe, Fails::console,
     error(EPIPE), Bytes::none, Bytes::clean, true},
    {"standard output a full device", true, false, true, [](const fs::path&, const std::string&) {},
     ConsoleKind::full_device, Fails::console, error(ENOSPC), Bytes::none, Bytes::clean, true},
};

class Failures : public testing::TestWithParam<std::string> {};

TEST_P(Failures, AreReportedAndChangeNoInput) {
  const std::string name = GetParam();
  const std::string input = input_name(name);
  const std::string example = example_files(name).at(input);
  ASSERT_FALSE(example.empty());
  const RunResult clean = run_until_prompt(name, {{input, example}}, "");
  ASSERT_EQ(clean.status, 0);
  ASSERT_EQ(clean.errors, "");
  ASSERT_TRUE(clean.output.has_value());

  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    if (c.posix_only && !kPosix) continue;
    if (c.unprivileged && !permissions_bind()) {
      std::printf("note: %s: left out, no user here whom permissions bind\n", c.what);
      continue;
    }
    std::map<std::string, std::string> files;
    if (c.input_present) files[input] = example;
    RunOptions options;
    options.setup = [&](const fs::path& dir) { c.setup(dir, input); };
    options.console = c.console;
    options.unprivileged = c.unprivileged;
    const RunResult run = run_until_prompt(name, files, failed_console(name), options);

    const bool written = c.fails == Fails::result    ? writes_file(name)
                         : c.fails == Fails::console ? writes_console(name)
                                                     : true;
    const bool reaches = !c.fails_when_written || written;
    const std::string file = c.fails == Fails::input    ? input
                             : c.fails == Fails::result ? std::string("output.txt")
                                                        : std::string("standard output");
    if (reaches) {
      EXPECT_EQ(run.status, 1);
      const std::string second =
          c.also_input_itself ? failure_line(name, "output.txt", itself(input)) : "";
      EXPECT_EQ(run.errors, failure_line(name, file, c.reason(input)) + second);
    } else {
      EXPECT_EQ(run.status, 0);
      EXPECT_EQ(run.errors, "");
    }
    if (c.input_present) {
      ASSERT_EQ(run.contents.count(input), 1u);
      EXPECT_EQ(run.contents.at(input), example) << "the input changed";
    } else if (c.also_input_itself) {
      ASSERT_EQ(run.contents.count(input), 1u) << "the link made no input";
      EXPECT_EQ(run.contents.at(input), "");
    }
    if (c.console == ConsoleKind::captured) {
      switch (c.console_bytes) {
        case Bytes::clean:
          EXPECT_EQ(run.console, clean.console);
          break;
        case Bytes::failed_stream:
          expect_console(name, run.console, failed_console(name));
          break;
        case Bytes::none:
          // Nothing is written but, where the program pauses, the prompt.
          expect_console(name, run.console, "");
          break;
      }
    }
    if (c.output_bytes == Bytes::clean) {
      EXPECT_EQ(run.output, clean.output);
    }
    if (c.output_bytes == Bytes::failed_stream) {
      EXPECT_EQ(run.output, host_text(failed_output(name)));
    }
  }
}

// An input that needs far more memory than kMemoryLimit gives: about 10 MB
// of words, distinct cars, shifts or one map row (drostane keeps no more
// than its buffers, whatever the input).
constexpr std::size_t kMemoryLimit = std::size_t{8} << 20;

std::string numbers(int count) {
  std::string text;
  for (int i = 1; i <= count; ++i) text += std::to_string(i) + ' ';
  return text;
}

std::optional<std::string> memory_hungry_input(const std::string& name) {
  if (name.starts_with("velmora")) {
    // Words of 500000 classes under both keys (each digit up to three
    // times, as the bits of the word's number say): the table of classes
    // grows with the input, while the words themselves are read twice.
    std::string words = "500000\n";
    for (int i = 1; i <= 500000; ++i) {
      for (int d = 0; d < 10; ++d)
        words.append(static_cast<std::size_t>(i >> (2 * d) & 3), '0' + d);
      words += ' ';
    }
    return words;
  }
  if (name == "kelvaris") return "3000000\n" + std::string(3000000, '*') + "\n";
  if (name == "quorvel2") return "2000001 1000000 " + numbers(2000000);
  if (name == "fendaro" || name == "fendaro2") return "1500000 0 " + numbers(1500000);
  return std::nullopt;
}

// Memory that runs out is the input's failure: one line, nothing on the
// console, an empty output.txt (never a part of a result), status 1.
TEST_P(Failures, MemoryThatRunsOutIsReported) {
  const std::string name = GetParam();
  if (!kPosix || programs_instrumented()) {
    GTEST_SKIP() << "the address space of a program is bounded on Linux, for plain builds only";
  }
  const std::optional<std::string> hungry = memory_hungry_input(name);
  if (!hungry) GTEST_SKIP() << name << " needs no memory that grows with its input";
  const std::string input = input_name(name);
  RunOptions bounded;
  bounded.address_space = kMemoryLimit;
  const RunResult example = run_program(name, example_files(name), bounded);
  if (example.status != 0) {
    GTEST_SKIP() << name << " cannot start in " << kMemoryLimit << " bytes of address space "
                 << "(not linked statically?): " << example.errors;
  }
  const RunResult run = run_program(name, {{input, *hungry}}, bounded);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.errors, failure_line(name, input, std::strerror(ENOMEM)));
  EXPECT_EQ(run.console, "");
  EXPECT_EQ(run.output, "");
  // Unbounded, the same input has a result.
  const RunResult unbounded = run_program(name, {{input, *hungry}});
  EXPECT_EQ(unbounded.status, 0);
  EXPECT_EQ(unbounded.errors, "");
}

// Too little address space for the C library to start (1,100 KiB, as the
// README gives it): the program never says anything (the kernel refuses
// it, or it dies at its start by a signal); in 1,600 KiB it runs its
// example, whose few bytes need a reader's buffer of as few (drostane's
// 1 MiB buffer once needed 2.2 MB of address space for 37 bytes).
TEST_P(Failures, AnAddressSpaceTooSmallToStartIn) {
  const std::string name = GetParam();
  if (!kPosix || programs_instrumented()) {
    GTEST_SKIP() << "the address space of a program is bounded on Linux, for plain builds only";
  }
  RunOptions tiny;
  tiny.address_space = 1100 << 10;
  const RunResult run = run_program(name, example_files(name), tiny);
  EXPECT_NE(run.status, 0);
  EXPECT_EQ(run.errors.find(name + ":"), std::string::npos) << run.errors;
  RunOptions enough;
  enough.address_space = 1600 << 10;
  const RunResult started = run_program(name, example_files(name), enough);
  const RunResult unbounded = run_program(name, example_files(name));
  EXPECT_EQ(started.status, 0) << started.errors;
  EXPECT_EQ(started.errors, "");
  EXPECT_EQ(started.console, unbounded.console);
  EXPECT_EQ(started.output, unbounded.output);
}

// A byte order mark at the start of the input (as editors on Windows save
// one) is skipped; the same bytes anywhere else are data.
TEST_P(Failures, ByteOrderMarkAtTheStartIsSkipped) {
  const std::string name = GetParam();
  const std::string input = input_name(name);
  const std::string example = example_files(name).at(input);
  const RunResult clean = run_until_prompt(name, {{input, example}}, "");
  const RunResult marked = run_until_prompt(name, {{input, "\xEF\xBB\xBF" + example}}, "");
  EXPECT_EQ(marked.status, 0);
  EXPECT_EQ(marked.errors, "");
  EXPECT_EQ(marked.console, clean.console);
  EXPECT_EQ(marked.output, clean.output);
  if (name == "fendaro") {
    // Twice: the second mark is a token that is not a number.
    const RunResult twice = run_program(name, {{input, "\xEF\xBB\xBF\xEF\xBB\xBF" + example}});
    EXPECT_EQ(twice.status, 0);
    EXPECT_EQ(twice.output, "0");
  }
}

#ifndef _WIN32
// A pipe as output.txt, read by another program: it gets the whole
// result (a pipe has nothing to empty), and the run is a clean one. The
// read end is open before the program starts, so its open of the pipe
// returns at once, and no thread of this process runs at the fork; an
// example's result fits in the pipe's buffer.
TEST_P(Failures, APipeAsOutputGetsTheWholeResult) {
  const std::string name = GetParam();
  const auto files = example_files(name);
  const RunResult clean = run_program(name, files);
  ASSERT_EQ(clean.status, 0);
  ASSERT_LT(clean.output->size(), 4096u);
  std::string piped;
  int reader = -1;
  RunOptions options;
  options.prefill_output = false;
  options.setup = [&](const fs::path& dir) {
    const fs::path fifo = dir / "output.txt";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0) << std::strerror(errno);
  };
  // The program has ended: the pipe holds all it wrote, then its end.
  options.after = [&](const fs::path&) {
    if (reader < 0) return;
    char chunk[4096];
    for (ssize_t got; (got = read(reader, chunk, sizeof chunk)) > 0;)
      piped.append(chunk, static_cast<std::size_t>(got));
    EXPECT_EQ(close(reader), 0);
  };
  const RunResult run = run_program(name, files, options);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.errors, "");
  EXPECT_EQ(run.console, clean.console);
  EXPECT_EQ(piped, *clean.output);
}

// An input that arrives through a pipe in pieces, the byte order mark
// split between them: the mark is still seen and skipped.
TEST_P(Failures, AnInputInPiecesFromAPipe) {
  const std::string name = GetParam();
  const std::string input = input_name(name);
  const auto files = example_files(name);
  const RunResult clean = run_program(name, files);
  ASSERT_EQ(clean.status, 0);
  const std::string bytes = "\xEF\xBB\xBF" + files.at(input);
  // One byte, two, then the rest: each read gets one piece.
  std::optional<FedPipe> feed;
  RunOptions options;
  options.setup = [&](const fs::path& dir) {
    feed.emplace(bytes, std::vector<std::size_t>{1, 2, bytes.size()}, dir / input);
  };
  options.after = [&](const fs::path&) { feed.reset(); };
  const RunResult run = run_program(name, {}, options);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.errors, "");
  EXPECT_EQ(run.console, clean.console);
  EXPECT_EQ(run.output, clean.output);
}
#endif

INSTANTIATE_TEST_SUITE_P(AllPrograms, Failures, testing::ValuesIn(suite_programs()),
                         [](const testing::TestParamInfo<std::string>& info) {
                           return info.param;
                         });

#ifndef _WIN32
// A console that takes nothing, with a text longer than the writer's
// buffer (velmora's message of 70000 bytes): one line, and output.txt
// still gets the whole message.
TEST(LongText, AFullConsoleIsOneLineAndTheResultIsWhole) {
  // Words of four letters in rising order: no two are anagrams, so each
  // gives its first letter.
  const std::string letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmn";
  std::string words = "70000";
  int made = 0;
  for (std::size_t a = 0; a < letters.size() && made < 70000; ++a)
    for (std::size_t b = a; b < letters.size() && made < 70000; ++b)
      for (std::size_t c = b; c < letters.size() && made < 70000; ++c)
        for (std::size_t d = c; d < letters.size() && made < 70000; ++d, ++made)
          words += {' ', letters[a], letters[b], letters[c], letters[d]};
  const std::map<std::string, std::string> files = {{"input.txt", words}};
  const RunResult clean = run_program("velmora", files);
  ASSERT_EQ(clean.status, 0);
  ASSERT_GT(clean.output->size(), std::size_t{1} << 16);
  RunOptions options;
  options.console = ConsoleKind::full_device;
  const RunResult run = run_program("velmora", files, options);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.errors, failure_line("velmora", "standard output", std::strerror(ENOSPC)));
  EXPECT_EQ(run.output, clean.output);
}

// Two file systems number their files alike: an input and an output.txt
// with one inode number on two tmpfs mounts are two files, and the run is
// a clean one. Needs a mount namespace of the test's own (unshare(1)).
TEST(SameFile, OneInodeNumberOnTwoMountsIsTwoFiles) {
  if (programs_instrumented()) GTEST_SKIP() << "the programs run under an emulator or sanitizer";
  if (access("/usr/bin/unshare", X_OK) != 0) GTEST_SKIP() << "no unshare(1) here";
  const std::string example = example_files("fendaro").at("input.txt");
  const std::string script =
      "mount -t tmpfs tmpfs a && mount -t tmpfs tmpfs b || exit 99\n"
      "cp \"$1\" a/input.txt && : > b/output.txt && ln -s ../b/output.txt a/output.txt\n"
      "[ \"$(stat -c %i a/input.txt)\" = \"$(stat -c %i b/output.txt)\" ] || exit 98\n"
      "cd a && \"$2\"; echo \"status $?\"; cat ../b/output.txt\n";
  const ScratchDir dir;
  fs::create_directory(dir.path() / "a");
  fs::create_directory(dir.path() / "b");
  std::ofstream(dir.path() / "example.txt") << example;
  const Process run = run_process("/usr/bin/unshare",
                                  {"-rm", "/bin/sh", "-c", script, "sh",
                                   (dir.path() / "example.txt").string(), program_path("fendaro")},
                                  dir.path(), 20, std::nullopt);
  if (run.status == 99 || run.status == 98 || run.out.empty()) {
    GTEST_SKIP() << "no two tmpfs mounts with one inode number here (status " << run.status
                 << "): " << run.err;
  }
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out, "status 0\n2");
}
#endif

}  // namespace
