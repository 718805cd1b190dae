// Redirected handles on Windows (pipes, a file): lines, key polls, CR LF
// output, and the console device over them as a transcript.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "shell/base/program_end.h"
#include "shell/console/console.h"
#include "shell/console/redirected_console.h"
#include "shell/console/system_console.h"
#include "support/expect_raises.h"
#include "textconv/error_code.h"

namespace {

// Owns both ends of an anonymous pipe and closes them itself, so a stream built over an end must
// be used while the Pipe lives.
struct Pipe {
  HANDLE read_end = nullptr;
  HANDLE write_end = nullptr;
  Pipe() {
    if (!CreatePipe(&read_end, &write_end, nullptr, 0)) ADD_FAILURE() << "CreatePipe";
  }
  ~Pipe() {
    CloseWrite();
    if (read_end != nullptr) CloseHandle(read_end);
  }
  void Write(std::string_view bytes) {
    DWORD written = 0;
    // A failed ASSERT returns from Write alone; the test that called it goes on. Nothing reads
    // during the write, so the text must fit the pipe's buffer.
    ASSERT_TRUE(WriteFile(write_end, bytes.data(), static_cast<DWORD>(bytes.size()), &written,
                          nullptr));
    ASSERT_EQ(written, bytes.size());
  }
  void CloseWrite() {
    if (write_end != nullptr) CloseHandle(write_end);
    // Cleared so that a second call does nothing: ReadAll and the destructor both call this, often
    // after the test already has.
    write_end = nullptr;
  }
  std::string ReadAll() {
    // ReadFile on an empty pipe waits as long as a write end is open. With it closed, the read
    // fails once the bytes are used up, and that ends the loop.
    CloseWrite();
    std::string out;
    char bytes[4096];
    DWORD n = 0;
    while (ReadFile(read_end, bytes, sizeof bytes, &n, nullptr) && n > 0) out.append(bytes, n);
    return out;
  }
};

StreamHandle Stream(HANDLE handle) { return reinterpret_cast<StreamHandle>(handle); }

TEST(WindowsStreams, LinesEndAtCrLfOrCrLf) {
  struct Row {
    std::string input;
    std::vector<std::string> lines;
  };
  // A break at the end of the input adds no further line: "b\n\n" gives "b" and "", then the end.
  // In "a\n\rb" the LF and the CR are two breaks, hence the empty line between.
  const Row rows[] = {
      {"a\rb\nc\r\nd", {"a", "b", "c", "d"}},
      {"a\r\n\r\nb\n\n", {"a", "", "b", ""}},
      {"a\n\rb", {"a", "", "b"}},
      {"", {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::PrintToString(row.input));
    Pipe pipe;
    pipe.Write(row.input);
    pipe.CloseWrite();
    ByteInput input(Stream(pipe.read_end));
    for (const std::string& line : row.lines) EXPECT_EQ(input.NextLine(), line);
    EXPECT_EQ(input.NextLine(), std::nullopt);
    EXPECT_EQ(input.NextKey(false).status, KeyStatus::kEnd);
  }
}

TEST(WindowsStreams, KeyPollOnAnOpenPipeDoesNotWait) {
  Pipe pipe;
  ByteInput input(Stream(pipe.read_end));
  EXPECT_EQ(input.NextKey(false).status, KeyStatus::kNone);  // nothing yet, not ended
  pipe.Write("z\r\nx");
  EXPECT_EQ(input.NextKey(true).key, CharKey('z'));
  // After 'z' the pipe holds CR LF 'x'. NextLine has to take both break bytes, or the next key
  // would be LF instead of 'x'.
  EXPECT_EQ(input.NextLine(), "");
  EXPECT_EQ(input.NextKey(true).key, CharKey('x'));
  pipe.CloseWrite();
  EXPECT_EQ(input.NextKey(true).status, KeyStatus::kEnd);
}

TEST(WindowsStreams, TextFileInputAndCrLfOutput) {
  char dir[MAX_PATH];
  ASSERT_GT(GetTempPathA(MAX_PATH, dir), 0u);
  const std::string path = std::string(dir) + "vantrel-stream-test-" +
                           std::to_string(GetCurrentProcessId()) + ".txt";
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  {
    StreamOutput out(Stream(file));
    out.Emit("one");
    out.EmitLineBreak();
    out.Emit("two\n");
  }
  // Writing and reading share one file position, which stands at the end after the output. The
  // output's scope closes first so that its text is in the file before the reading starts.
  SetFilePointer(file, 0, nullptr, FILE_BEGIN);
  ByteInput input(Stream(file));
  EXPECT_EQ(input.NextLine(), "one");
  EXPECT_EQ(input.NextLine(), "two");
  EXPECT_EQ(input.NextLine(), std::nullopt);
  CloseHandle(file);
}

TEST(SystemConsoleDevice, TranscriptOfADialogueOverPipes) {
  Pipe input;
  Pipe output;
  // Three lines serve two prompts: the comma in the second makes LineInput ask again, and the
  // third answers it.
  input.Write("  y \r\nc:\\a,b\nc:\\ok\r\n");
  input.CloseWrite();
  {
    SystemConsoleDevice device(Stream(input.read_end), Stream(output.write_end));
    Console console(device);
    EXPECT_FALSE(console.BothStreamsAreConsole());
    EXPECT_EQ(console.Rows(), 25);
    EXPECT_EQ(console.Columns(), 80);
    console.ClearScreen();
    console.MoveCursor(5, 70);
    // Eleven characters from column 70 end exactly in column 80, so "ab" needs a line break first.
    console.PrintText("fits in ten");
    console.PrintText("ab");
    console.PrintLine();
    EXPECT_EQ(console.LineInput("Change path  y/N ", false), "y");
    EXPECT_EQ(console.LineInput("New Path  ", true), "c:\\ok");
    // The "? " prompt is written before the end of input is found, so the transcript ends with it.
    EXPECT_RAISES(console.LineInput("", true), ErrorCode::kInputPastEndOfFile);
    EXPECT_THROW(console.WaitForKey(), ProgramEnd);
  }
  EXPECT_EQ(output.ReadAll(),
            "fits in ten\r\nab\r\n"
            "Change path  y/N   y \r\n"
            "New Path  ? c:\\a,b\r\n\r\nRedo from start\r\n"
            "New Path  ? c:\\ok\r\n"
            "? ");
}

}  // namespace
