// Streams on Windows: ReadFile and WriteFile on the handles (the standard
// ones, a pipe the file system opened). A pipe is read on a thread of its own into a buffer, so that a
// key poll never blocks and a wait also ends for a console control event:
// a pipe cannot be waited on, and Wine cannot even look into one.
#include <windows.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "shell/base/signals_windows.h"
#include "shell/base/stream_io.h"

namespace {

constexpr size_t kLargestRead = 1 << 16;

HANDLE HandleOf(StreamHandle stream) { return reinterpret_cast<HANDLE>(stream); }

class PipeReader {
 public:
  explicit PipeReader(HANDLE pipe) : arrived_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
    std::thread([this, pipe] { ReadUntilEnd(pipe); }).detach();
  }

  // Everything up to the end of the pipe has been taken.
  bool Finished() {
    std::lock_guard<std::mutex> lock(mutex_);
    return ended_ && bytes_.empty() && end_taken_;
  }

  StreamRead Take(bool wait, char* buffer, size_t size, size_t& count) {
    for (;;) {
      {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!bytes_.empty()) {
          count = std::min(size, bytes_.size());
          bytes_.copy(buffer, count);
          bytes_.erase(0, count);
          if (bytes_.empty() && !ended_) ResetEvent(arrived_);
          return StreamRead::kBytes;
        }
        if (ended_) {
          end_taken_ = true;
          return StreamRead::kEnded;
        }
      }
      if (!wait) return StreamRead::kNothingYet;
      HANDLE waiting[2] = {arrived_, SignalWakeEvent()};
      const DWORD ready = WaitForMultipleObjects(waiting[1] != nullptr ? 2 : 1, waiting, FALSE,
                                                 INFINITE);
      if (ready != WAIT_OBJECT_0) return StreamRead::kNothingYet;  // a signal: the caller looks
    }
  }

 private:
  void ReadUntilEnd(HANDLE pipe) {
    std::string chunk(kLargestRead, '\0');
    for (;;) {
      DWORD read = 0;
      const bool ok = ReadFile(pipe, chunk.data(), static_cast<DWORD>(chunk.size()), &read,
                               nullptr) != 0;
      std::lock_guard<std::mutex> lock(mutex_);
      if (!ok || read == 0) {
        ended_ = true;  // the writer closed its end, or the pipe broke
        SetEvent(arrived_);
        return;
      }
      bytes_.append(chunk, 0, read);
      SetEvent(arrived_);
    }
  }

  std::mutex mutex_;
  std::string bytes_;
  bool ended_ = false;
  bool end_taken_ = false;
  HANDLE arrived_;  // set while bytes or the end wait to be taken
};

// One reader per pipe. Never destroyed: its thread may stay blocked in
// ReadFile until the process ends. One that has given everything up to the
// end of its pipe is replaced: the handle may since name another pipe (for
// the same one, a new reader just finds the end again).
PipeReader& ReaderFor(HANDLE pipe) {
  static std::map<HANDLE, PipeReader*> readers;
  PipeReader*& reader = readers[pipe];
  if (reader == nullptr || reader->Finished()) reader = new PipeReader(pipe);
  return *reader;
}

}  // namespace

StreamRead ReadStream(StreamHandle stream, bool wait, char* buffer, size_t size, size_t& count) {
  const HANDLE handle = HandleOf(stream);
  if (GetFileType(handle) == FILE_TYPE_PIPE) {
    return ReaderFor(handle).Take(wait, buffer, size, count);
  }
  // A file or the null device: a read never waits for long.
  DWORD read = 0;
  if (!ReadFile(handle, buffer, static_cast<DWORD>(std::min(size, kLargestRead)), &read, nullptr) ||
      read == 0) {
    return StreamRead::kEnded;
  }
  count = read;
  return StreamRead::kBytes;
}

bool WriteStream(StreamHandle stream, std::string_view bytes) {
  const HANDLE handle = HandleOf(stream);
  while (!bytes.empty()) {
    DWORD written = 0;
    const DWORD chunk = static_cast<DWORD>(std::min(bytes.size(), kLargestRead));
    if (!WriteFile(handle, bytes.data(), chunk, &written, nullptr) || written == 0) return false;
    bytes.remove_prefix(written);
  }
  return true;
}
