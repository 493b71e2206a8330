// The frame's host calls made to fail or fall short the ways the kernel
// really does, through the table of runframe/posix_calls.hpp: a short
// write, EINTR from a close that did close, EINTR and errors from
// ftruncate and fstat, two files with one inode number on two devices.
// Then the writer on top of them: a console that fails once and then
// takes text again, its line state, a result cut short by memory.
// The writer's cases run in a child process each (death-test style):
// reports are the run's, once per file, so each case needs a run of its own.
#ifndef _WIN32

#include "runframe/file.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>

#include "runframe/input.hpp"
#include "runframe/output.hpp"
#include "runframe/posix_calls.hpp"
#include "runframe/report.hpp"
#include "runframe/run.hpp"
#include "tests/harness.hpp"
#include "tests/process.hpp"

namespace {

// What the fakes saw and what they are told to do.
struct Fakes {
  std::map<int, std::string> written;  // by descriptor
  std::size_t most_per_call = 0;       // > 0: a read or write takes at most this many bytes
  std::size_t largest_read = 0;        // the most a recorded read asked for
  std::map<int, int> write_calls;      // by descriptor
  std::map<int, int> fail_write;       // descriptor -> the call (from 1) that fails with EIO
  int calls = 0;                       // of the call under test
  int interrupt_first = 0;             // the first calls that fail with EINTR
  int error = 0;                       // then: fail with this, or 0 for the real call
  dev_t fake_device = 0;               // > 0: fstat of descriptor 100+ reports this device
};
Fakes fakes;

// Restores the system's calls when a test ends.
struct Seam {
  Seam() {
    fakes = Fakes{};
    host::posix_calls() = host::system_calls();
  }
  ~Seam() { host::posix_calls() = host::system_calls(); }
};

// A call's fate: EINTR first, then the error or the real call.
bool fails_now() {
  ++fakes.calls;
  if (fakes.calls <= fakes.interrupt_first) {
    errno = EINTR;
    return true;
  }
  if (fakes.error != 0) {
    errno = fakes.error;
    return true;
  }
  return false;
}

// Records what goes to the console (1), standard error (2) and the fake
// descriptors (100 and up); a real file's bytes go to the file.
ssize_t recording_write(int fd, const void* data, size_t size) {
  if (fd > 2 && fd < 100) return ::write(fd, data, size);
  const int call = ++fakes.write_calls[fd];
  if (fakes.fail_write.count(fd) != 0 && fakes.fail_write[fd] == call) {
    errno = EIO;
    return -1;
  }
  if (fd == 100 && call % 3 == 2) {  // now and then a signal before any byte
    errno = EINTR;
    return -1;
  }
  const size_t taken =
      fakes.most_per_call > 0 && size > fakes.most_per_call ? fakes.most_per_call : size;
  fakes.written[fd].append(static_cast<const char*>(data), taken);
  return static_cast<ssize_t>(taken);
}

TEST(HostWrite, ContinuesAShortWriteWhereItStopped) {
  const Seam seam;
  host::posix_calls().write = recording_write;
  std::string data;
  for (int i = 0; i < 1000; ++i) data += static_cast<char>('a' + i % 26);
  for (const std::size_t most : {std::size_t{1}, std::size_t{7}, std::size_t{999}}) {
    SCOPED_TRACE(most);
    fakes.written.clear();
    fakes.most_per_call = most;
    ASSERT_TRUE(host::write(100, data.data(), data.size()));
    EXPECT_EQ(fakes.written[100], data);
  }
}

TEST(HostWrite, AnErrorIsAFailureWithItsErrno) {
  const Seam seam;
  host::posix_calls().write = recording_write;
  fakes.fail_write[101] = 2;
  fakes.most_per_call = 4;
  errno = 0;
  EXPECT_FALSE(host::write(101, "0123456789", 10));
  EXPECT_EQ(errno, EIO);
  EXPECT_EQ(fakes.written[101], "0123");
}

TEST(HostClose, AnInterruptedCloseHasClosedAndIsNotRepeated) {
  const Seam seam;
  // Linux closes the descriptor before it reports EINTR; a second close
  // of the number then fails (or closes a file opened meanwhile).
  host::posix_calls().close = [](int fd) {
    const bool first = ++fakes.calls == 1;
    if (::close(fd) != 0) return -1;
    errno = first ? EINTR : EBADF;
    return -1;
  };
  int pipe_ends[2];
  ASSERT_EQ(pipe(pipe_ends), 0);
  ASSERT_EQ(::close(pipe_ends[0]), 0);
  EXPECT_TRUE(host::close(pipe_ends[1]));
  EXPECT_EQ(fakes.calls, 1) << "a second close could close another file";
}

TEST(HostClose, AnErrorIsAFailure) {
  const Seam seam;
  host::posix_calls().close = [](int fd) {
    ::close(fd);
    errno = EIO;
    return -1;
  };
  int pipe_ends[2];
  ASSERT_EQ(pipe(pipe_ends), 0);
  ASSERT_EQ(::close(pipe_ends[0]), 0);
  EXPECT_FALSE(host::close(pipe_ends[1]));
  EXPECT_EQ(errno, EIO);
}

// A scratch file with `bytes`, open for writing; closed by the caller.
int scratch_descriptor(const ScratchDir& dir, const std::string& bytes) {
  const std::filesystem::path path = dir.path() / "file";
  std::ofstream(path, std::ios::binary) << bytes;
  return ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
}

off_t size_of(int fd) {
  struct stat st {};
  return ::fstat(fd, &st) == 0 ? st.st_size : -1;
}

// fstat, or ftruncate, fails as fails_now() says.
void fake_fstat_or_ftruncate(bool fstat_call) {
  if (fstat_call) {
    host::posix_calls().fstat = [](int fd, struct stat* st) {
      return fails_now() ? -1 : ::fstat(fd, st);
    };
  } else {
    host::posix_calls().ftruncate = [](int fd, off_t length) {
      return fails_now() ? -1 : ::ftruncate(fd, length);
    };
  }
}

TEST(HostTruncate, RetriesFtruncateAndFstatWhileInterrupted) {
  for (const bool fstat_call : {false, true}) {
    SCOPED_TRACE(fstat_call ? "fstat" : "ftruncate");
    const Seam seam;
    fakes.interrupt_first = 2;
    fake_fstat_or_ftruncate(fstat_call);
    const ScratchDir dir;
    const int fd = scratch_descriptor(dir, "junk");
    ASSERT_GE(fd, 0);
    EXPECT_TRUE(host::truncate(fd));
    EXPECT_EQ(size_of(fd), 0);
    EXPECT_EQ(fakes.calls, 3);
    ::close(fd);
  }
}

TEST(HostTruncate, ErrorsOfFtruncateAndFstatAreFailures) {
  for (const bool fstat_call : {false, true}) {
    SCOPED_TRACE(fstat_call ? "fstat" : "ftruncate");
    const Seam seam;
    fakes.error = EIO;
    fake_fstat_or_ftruncate(fstat_call);
    const ScratchDir dir;
    const int fd = scratch_descriptor(dir, "junk");
    ASSERT_GE(fd, 0);
    errno = 0;
    EXPECT_FALSE(host::truncate(fd));
    EXPECT_EQ(errno, EIO);
    EXPECT_EQ(size_of(fd), 4);
    ::close(fd);
  }
}

TEST(HostTruncate, LeavesAPipeAsItIs) {
  const Seam seam;
  host::posix_calls().ftruncate = [](int, off_t) {
    ++fakes.calls;
    errno = EINVAL;  // what a pipe gives
    return -1;
  };
  int pipe_ends[2];
  ASSERT_EQ(pipe(pipe_ends), 0);
  EXPECT_TRUE(host::truncate(pipe_ends[1]));
  EXPECT_EQ(fakes.calls, 0);
  ::close(pipe_ends[0]);
  ::close(pipe_ends[1]);
}

// Two tmpfs mounts number their files alike: the device tells them apart.
TEST(HostSameFile, OneInodeNumberOnTwoDevicesIsTwoFiles) {
  const Seam seam;
  host::posix_calls().fstat = [](int fd, struct stat* st) {
    const int result = ::fstat(fd, st);
    if (result == 0 && fakes.fake_device != 0 && fd == 101) st->st_dev = fakes.fake_device;
    return result;
  };
  const ScratchDir dir;
  const int fd = scratch_descriptor(dir, "x");
  ASSERT_GE(fd, 0);
  ASSERT_EQ(dup2(fd, 100), 100);
  ASSERT_EQ(dup2(fd, 101), 101);
  EXPECT_TRUE(host::same_file(100, 101));
  const std::string path = (dir.path() / "file").string();
  EXPECT_TRUE(host::same_file(101, path.c_str()));
  struct stat st {};
  ASSERT_EQ(::fstat(fd, &st), 0);
  fakes.fake_device = st.st_dev + 1;
  EXPECT_FALSE(host::same_file(100, 101));
  EXPECT_FALSE(host::same_file(101, path.c_str()));
  EXPECT_FALSE(host::same_file(100, (dir.path() / "none").c_str()));
  ::close(100);
  ::close(101);
  ::close(fd);
}

TEST(HostRead, RetriesWhileInterrupted) {
  const Seam seam;
  fakes.interrupt_first = 3;
  host::posix_calls().read = [](int fd, void* data, size_t size) -> ssize_t {
    return fails_now() ? -1 : ::read(fd, data, size);
  };
  int pipe_ends[2];
  ASSERT_EQ(pipe(pipe_ends), 0);
  ASSERT_EQ(::write(pipe_ends[1], "abc", 3), 3);
  char got[8];
  EXPECT_EQ(host::read(pipe_ends[0], got, sizeof got), 3);
  EXPECT_EQ(std::string(got, 3), "abc");
  ::close(pipe_ends[0]);
  ::close(pipe_ends[1]);
}

// The reader's first refill reads on until the byte order mark can be
// seen (a pipe may send its bytes one at a time); a later refill never
// drops one.
TEST(InputMark, ReadsOnForTheMarkAndSkipsItOnlyAtTheStart) {
  struct Case {
    std::string bytes;
    std::string data;  // what the reader hands out
  };
  const Case cases[] = {
      {"\xEF\xBB\xBF"
       "abc",
       "abc"},
      {"\xEF\xBB"
       "c",
       "\xEF\xBB"
       "c"},
      {"ab\xEF\xBB\xBF"
       "c",
       "ab\xEF\xBB\xBF"
       "c"},
      {"\xEF\xBB\xBF", ""},
  };
  for (const std::size_t most : {std::size_t{1}, std::size_t{2}, std::size_t{0}}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::PrintToString(c.bytes) + " " + std::to_string(most));
      const Seam seam;
      fakes.most_per_call = most;
      host::posix_calls().read = [](int fd, void* data, size_t size) -> ssize_t {
        if (fakes.most_per_call > 0 && size > fakes.most_per_call) size = fakes.most_per_call;
        return ::read(fd, data, size);
      };
      Input in(scratch_file(c.bytes), 3);
      std::string got;
      for (std::span<char> span = in.read_span(); !span.empty(); span = in.read_span())
        got.append(span.begin(), span.end());
      EXPECT_EQ(got, c.data);
    }
  }
  // A mark exactly where a later refill starts is data.
  for (const std::size_t buffer : {std::size_t{3}, std::size_t{4}, std::size_t{16}}) {
    SCOPED_TRACE(buffer);
    const std::string bytes = std::string(buffer, 'x') + "\xEF\xBB\xBF" + "y";
    Input in(scratch_file(bytes), buffer);
    std::string got;
    for (std::span<char> span = in.read_span(); !span.empty(); span = in.read_span())
      got.append(span.begin(), span.end());
    EXPECT_EQ(got, bytes);
  }
}

// The reader starts over at the first byte of a file, skipping the mark
// again, with its end and failure flags cleared; a seek that a signal
// interrupts is made again. Data that goes by once cannot be read again
// and has no size.
TEST(InputReadAgain, StartsOverAtTheFirstByte) {
  const Seam seam;
  fakes.interrupt_first = 2;
  host::posix_calls().lseek = [](int fd, off_t offset, int whence) -> off_t {
    return fails_now() ? -1 : ::lseek(fd, offset, whence);
  };
  Input in(scratch_file("\xEF\xBB\xBF"
                        "12 ab"),
           3);
  ASSERT_EQ(in.file_size(), 8);  // can be read again; the mark's three bytes too
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    std::int32_t n = 0;
    std::string_view word;
    EXPECT_TRUE(in.read(n));
    EXPECT_EQ(n, 12);
    ASSERT_TRUE(in.read_word(word));
    EXPECT_EQ(word, "ab");
    EXPECT_FALSE(in.read_word(word));
    EXPECT_TRUE(in.failed());
    in.read_again();
    EXPECT_TRUE(in.good());
  }
  EXPECT_EQ(fakes.calls, 3 + 1);  // two interrupted, then one seek a round
  Input piped(pipe_holding("12 ab"));
  EXPECT_EQ(piped.file_size(), -1);  // cannot be read again
}

// Runs `body` in a child process of its own; it passes when the child
// exits 0 (what differed goes to its standard error).
template <typename Body>
void in_a_run_of_its_own(Body body) {
  EXPECT_EXIT(body(), testing::ExitedWithCode(0), "");
}

[[noreturn]] void end_child(bool passed, const std::string& what) {
  if (!passed) std::fprintf(stderr, "%s\n", what.c_str());
  std::fflush(stderr);
  std::_Exit(passed ? 0 : 1);
}

// A file that cannot go back is reported, and the reader fails.
TEST(InputReadAgain, AFailedSeekIsReported) {
  const auto body = [] {
    host::posix_calls().lseek = [](int, off_t, int) -> off_t {
      errno = EIO;
      return -1;
    };
    std::optional<ScratchDir> dir(std::in_place);
    const std::filesystem::path path = dir->path() / "input";
    std::ofstream(path, std::ios::binary) << "12 ab";
    bool passed = false;
    {
      Input in(open_scratch(path));
      std::int32_t n = 0;
      const bool first = in.read(n);
      in.read_again();
      passed = first && in.failed() && !in.read(n) && exit_status() == 1;
    }
    dir.reset();  // the child ends without destructors
    end_child(passed, "the failed seek was not a failure");
  };
  EXPECT_EXIT(body(), testing::ExitedWithCode(0), "scratch input: " + std::string(strerror(EIO)));
}

// A console write that fails is reported once; later writes go out.
TEST(OutputConsole, KeepsTakingTextAfterAFailedLongWrite) {
  in_a_run_of_its_own([] {
    host::posix_calls().write = recording_write;
    fakes.fail_write[1] = 1;  // the long text of 'a', written at once
    begin_run("prog");
    {
      Output console = Output::console();
      console.put(std::string(Output::kBlock + 1, 'a'));
      console.put("tail");
      console.put(std::string(Output::kBlock, 'b'));  // flushes "tail", then its own write
      console.put("end");
    }
    fakes.fail_write.clear();
    const std::string expected_out = "tail" + std::string(Output::kBlock, 'b') + "end";
    const std::string line = std::string("prog: standard output: ") + std::strerror(EIO) + "\n";
    end_child(fakes.written[1] == expected_out && fakes.written[2] == line && exit_status() == 1,
              "console " + std::to_string(fakes.written[1].size()) + " bytes, errors " +
                  fakes.written[2]);
  });
}

// Two failures of the console: still one line.
TEST(OutputConsole, TwoFailuresOfOneFileAreOneLine) {
  in_a_run_of_its_own([] {
    host::posix_calls().write = [](int fd, const void* data, size_t size) -> ssize_t {
      if (fd == 1) {
        errno = ENOSPC;
        return -1;
      }
      return recording_write(fd, data, size);
    };
    begin_run("prog");
    {
      Output console = Output::console();
      console.put(std::string(Output::kBlock * 2, 'a'));
      console.put("b");
      console.flush();
      console.put("c");
    }
    const std::string line = std::string("prog: standard output: ") + std::strerror(ENOSPC) + "\n";
    end_child(fakes.written[2] == line && exit_status() == 1, "errors " + fakes.written[2]);
  });
}

TEST(OutputConsole, LineStateFollowsTheLastWrite) {
  in_a_run_of_its_own([] {
    host::posix_calls().write = recording_write;
    begin_run("prog");
    Output console = Output::console();
    bool passed = !Output::console_mid_line();
    const std::pair<const char*, bool> steps[] = {
        {"a\n", false}, {"b", true}, {"\n", false}, {"c", true}};
    for (const auto& [text, mid_line] : steps) {
      console.put(text);
      console.flush();
      passed = passed && Output::console_mid_line() == mid_line;
    }
    end_child(passed && fakes.written[1] == "a\nb\nc", "console " + fakes.written[1]);
  });
}

// Memory that runs out after some of a result went out: output.txt is
// emptied again, never left with part of a result.
TEST(OutputResult, DiscardEmptiesWhatWentOutAlready) {
  in_a_run_of_its_own([] {
    std::optional<ScratchDir> dir(std::in_place);
    const bool entered = chdir(dir->path().c_str()) == 0;
    std::ofstream("input.txt") << "1 a";
    begin_run("prog");
    {
      Input in("input.txt");
      Output result = Output::result_file(in);
      result.put(std::string(Output::kBlock + 10, 'r'));  // written at once
      result.put("buffered");
      result.discard();
    }
    const bool empty = file_bytes("output.txt").empty();
    const bool left = chdir("/") == 0;
    const bool passed = entered && left && empty && exit_status() == 0;
    dir.reset();  // the child ends without destructors
    end_child(passed, "output.txt not empty");
  });
}

// The frame: memory that runs out after the body wrote some of its result
// (more than the writer's buffer, so some of it went out) leaves an empty
// output.txt, no more console text, and one line.
TEST(Run, MemoryThatRunsOutLeavesNoPartOfTheResult) {
  in_a_run_of_its_own([] {
    std::optional<ScratchDir> dir(std::in_place);
    const bool entered = chdir(dir->path().c_str()) == 0;
    std::ofstream("input.txt") << "1 a";
    host::posix_calls().write = recording_write;
    const Program program{"about", [](Input&, Output& result, Output& console) {
                            result.put(std::string(Output::kBlock + 10, 'r'));
                            console.put("partial");
                            throw std::bad_alloc();
                          }};
    char name[] = "prog";
    char* argv[] = {name, nullptr};
    const int status = run(program, {"prog", "input.txt", ""}, 1, argv);
    const std::string line = std::string("prog: input.txt: ") + std::strerror(ENOMEM) + "\n";
    const bool empty = file_bytes("output.txt").empty();
    const bool left = chdir("/") == 0;
    const bool passed = entered && left && status == 1 && empty && fakes.written[1].empty() &&
                        fakes.written[2] == line;
    dir.reset();  // the child ends without destructors
    end_child(passed, "status " + std::to_string(status) + ", console " + fakes.written[1] +
                          ", errors " + fakes.written[2]);
  });
}

// The frame opens the input with the program's buffer: no read asks for
// more (a copy's reads are larger than a token reader's).
TEST(Run, ReadsTheInputInTheProgramsBuffer) {
  for (const std::size_t buffer : {std::size_t{0}, std::size_t{5000}, Input::kCopyBuffer}) {
    SCOPED_TRACE(buffer);
    in_a_run_of_its_own([buffer] {
      fakes = Fakes{};
      std::optional<ScratchDir> dir(std::in_place);
      const bool entered = chdir(dir->path().c_str()) == 0;
      std::ofstream("input.txt") << "1 " << std::string(3 * Input::kCopyBuffer, 'w');
      host::posix_calls().read = [](int fd, void* data, size_t size) -> ssize_t {
        fakes.largest_read = std::max(fakes.largest_read, size);
        return ::read(fd, data, size);
      };
      Program program{"about", [](Input& in, Output&, Output&) {
                        std::int32_t n = 0;
                        std::string_view word;
                        in.read(n);
                        in.read_word(word);
                      }};
      if (buffer != 0) program.input_buffer = buffer;
      const std::size_t expected = buffer != 0 ? buffer : Input::kTokenBuffer;
      char name[] = "prog";
      char* argv[] = {name, nullptr};
      const int status = run(program, {"prog", "input.txt", ""}, 1, argv);
      const bool left = chdir("/") == 0;
      dir.reset();  // the child ends without destructors
      end_child(entered && left && status == 0 && fakes.largest_read == expected,
                "status " + std::to_string(status) + ", largest read " +
                    std::to_string(fakes.largest_read));
    });
  }
}

}  // namespace

#endif
