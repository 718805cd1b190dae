// Redirected streams: byte lines from a pipe, the CR LF text stream, and
// the console over both as a transcript.
#include "shell/console/redirected_console.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "shell/base/program_end.h"
#include "shell/console/console.h"
#include "shell/console/system_console.h"
#include "support/expect_raises.h"
#include "textconv/error_code.h"

namespace {

struct Pipe {
  int read_end = -1;
  int write_end = -1;
  Pipe() {
    int fds[2];
    if (pipe(fds) != 0) ADD_FAILURE() << "pipe";
    read_end = fds[0];
    write_end = fds[1];
  }
  ~Pipe() {
    CloseWrite();
    if (read_end >= 0) close(read_end);
  }
  void Write(std::string_view bytes) {
    ASSERT_EQ(write(write_end, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  void CloseWrite() {
    if (write_end >= 0) close(write_end);
    write_end = -1;
  }
  std::string ReadAll() {
    CloseWrite();
    std::string out;
    char bytes[4096];
    ssize_t n;
    while ((n = read(read_end, bytes, sizeof bytes)) > 0) out.append(bytes, static_cast<size_t>(n));
    return out;
  }
};

TEST(ByteInput, LinesEndAtCrLfOrCrLf) {
  struct Row {
    std::string input;
    std::vector<std::string> lines;
  };
  const Row rows[] = {
      {"a\rb\nc\r\nd", {"a", "b", "c", "d"}},
      {"a\r\n\r\nb\n\n", {"a", "", "b", ""}},
      {"\n\r", {"", ""}},
      {"a\n\rb", {"a", "", "b"}},  // LF then CR: two ends
      {"", {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::PrintToString(row.input));
    Pipe pipe;
    pipe.Write(row.input);
    pipe.CloseWrite();
    ByteInput input(pipe.read_end);
    for (const std::string& line : row.lines) EXPECT_EQ(input.NextLine(), line);
    EXPECT_EQ(input.NextLine(), std::nullopt);
    EXPECT_EQ(input.NextKey(false).status, KeyStatus::kEnd);
    EXPECT_EQ(input.NextKey(true).status, KeyStatus::kEnd);
  }
}

TEST(ByteInput, KeyPollOnAnOpenPipeDoesNotWait) {
  Pipe pipe;
  ByteInput input(pipe.read_end);
  EXPECT_EQ(input.NextKey(false).status, KeyStatus::kNone);  // nothing yet, not ended
  pipe.Write("z\r\nx");
  EXPECT_EQ(input.NextKey(true).key, CharKey('z'));
  EXPECT_EQ(input.NextLine(), "");  // the rest of the line: its CR LF
  EXPECT_EQ(input.NextKey(true).key, CharKey('x'));
  pipe.CloseWrite();
  EXPECT_EQ(input.NextKey(false).status, KeyStatus::kEnd);
}

TEST(StreamOutput, TextAndCrLfLineBreaks) {
  Pipe pipe;
  {
    StreamOutput out(pipe.write_end);
    out.Emit("one");
    out.EmitLineBreak();
    out.Emit("two");
  }
  EXPECT_EQ(pipe.ReadAll(), "one\r\ntwo");
}

// The buffer fills and goes out whole; a text longer than the buffer goes
// out after what was before it. A file, not a pipe: nothing reads while
// the output writes.
TEST(StreamOutput, KeepsTheOrderAcrossAFullBufferAndLongTexts) {
  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  std::string expected;
  {
    StreamOutput out(fileno(file));
    const auto emit = [&](const std::string& text) {
      out.Emit(text);
      expected += text;
    };
    for (int i = 0; i < 5000; ++i) emit("searching for selection " + std::to_string(i) + " ");
    emit(std::string(70000, 'x'));
    emit("after");
    emit(std::string(65535, 'y'));
    emit(std::string(65536, 'z'));
    out.EmitLineBreak();
    expected += "\r\n";
  }
  std::string written(expected.size() + 1, '\0');
  std::rewind(file);
  written.resize(std::fread(written.data(), 1, written.size(), file));
  std::fclose(file);
  EXPECT_EQ(written.size(), expected.size());
  EXPECT_TRUE(written == expected);
}

TEST(RedirectedConsole, TranscriptOfADialogue) {
  Pipe input;
  Pipe output;
  input.Write("  y \r\nc:\\a,b\nc:\\ok\r\n");
  input.CloseWrite();
  {
    SystemConsoleDevice device(input.read_end, output.write_end);
    Console console(device);
    EXPECT_FALSE(console.BothStreamsAreConsole());
    EXPECT_EQ(console.Rows(), 25);
    EXPECT_EQ(console.Columns(), 80);
    console.ClearScreen();     // writes nothing
    console.MoveCursor(5, 70);  // writes nothing, but the fit rule sees column 70
    console.PrintText("fits in ten");  // ends in the last column
    console.PrintText("ab");           // does not fit: a line break first
    console.PrintLine();
    EXPECT_EQ(console.LineInput("Change path  y/N ", false), "y");
    EXPECT_EQ(console.LineInput("New Path  ", true), "c:\\ok");
    EXPECT_RAISES(console.MoveCursor(26, 1), ErrorCode::kIllegalFunctionCall);
    EXPECT_RAISES(console.LineInput("", true), ErrorCode::kInputPastEndOfFile);
    EXPECT_EQ(console.KeyPoll(), "");
    EXPECT_THROW(console.WaitForKey(), ProgramEnd);
    console.DiscardTypedAhead();
  }
  EXPECT_EQ(output.ReadAll(),
            "fits in ten\r\n"  // the fit rule's break is written too
            "ab\r\n"
            "Change path  y/N   y \r\n"
            "New Path  ? c:\\a,b\r\n"
            "\r\n"
            "Redo from start\r\n"
            "New Path  ? c:\\ok\r\n"
            "? ");
}

}  // namespace
