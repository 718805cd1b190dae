/*
 * Reads a database through the FileSystem seam in two ways: a seekable file at explicit offsets,
 * with position_ marking where the forward reads stand, and a stream by plain sequential reads. On
 * a stream, Peek stores what it takes in peeked_, and Read hands those bytes out before it fetches
 * new ones. The seam reports a failure as a negated errno, which RaiseReadFailure turns into the
 * end of the call.
 */
#include "conversion/byte_stream.h"

#include <cassert>
#include <cerrno>
#include <cstring>

#include "shell/base/signals.h"
#include "shell/files/errno_map.h"
#include "shell/files/file_system.h"
#include "textconv/error_code.h"

namespace {

// A read the seam gave up on because a termination signal is pending ends
// the program as that signal does; any other failure is its ErrorCode.
[[noreturn]] void RaiseReadFailure(int err, const std::string& name) {
  if (err == EINTR) CheckTerminationSignal();
  RaiseOnFile(ErrorCodeForErrno(err), name);
}

}  // namespace

DatabaseFile::DatabaseFile(FileSystem& fs, FileHandle handle, std::string name, bool seekable,
                           FileSize size)
    : fs_(fs), handle_(handle), name_(std::move(name)), seekable_(seekable), size_(size) {}

DatabaseFile::~DatabaseFile() { fs_.Close(handle_); }

std::size_t DatabaseFile::ReadAt(std::uint64_t offset, char* out, std::size_t size) {
  std::size_t total = 0;
  // A short count is not the end, only 0 is: asked for 100 bytes and given 60, the loop asks for
  // 40 more at offset + 60.
  while (total < size) {
    const std::int64_t got = fs_.ReadAt(handle_, out + total, size - total,
                                        static_cast<FileSize>(offset + total));
    if (got < 0) RaiseReadFailure(static_cast<int>(-got), name_);
    if (got == 0) break;
    total += static_cast<std::size_t>(got);
  }
  return total;
}

std::size_t DatabaseFile::ReadOnce(char* out, std::size_t size) {
  if (seekable_) {
    const std::size_t got = ReadAt(position_, out, size);
    position_ += got;
    return got;
  }
  const std::int64_t got = fs_.Read(handle_, out, size);
  if (got < 0) RaiseReadFailure(static_cast<int>(-got), name_);
  position_ += static_cast<std::uint64_t>(got);
  return static_cast<std::size_t>(got);
}

std::size_t DatabaseFile::Read(char* out, std::size_t size) {
  // Gives only what is left of the peeked bytes, even when more was asked: after a 4-byte Peek of
  // a stream, a Read of 10 returns 4 and the next call reaches the descriptor.
  if (peeked_used_ < peeked_.size()) {
    const std::size_t n = std::min(size, peeked_.size() - peeked_used_);
    std::memcpy(out, peeked_.data() + peeked_used_, n);
    peeked_used_ += n;
    return n;
  }
  return ReadOnce(out, size);
}

std::string DatabaseFile::Peek(std::size_t size) {
  std::string start(size, '\0');
  if (seekable_) {
    // Leaves position_ alone, so the forward reads go on from where they were.
    start.resize(ReadAt(0, start.data(), size));
    return start;
  }
  // A pipe delivers what has been written so far: read until `size` bytes
  // or the end.
  while (peeked_.size() < size) {
    const std::size_t got = ReadOnce(start.data(), size - peeked_.size());
    if (got == 0) break;
    peeked_.append(start.data(), got);
  }
  return peeked_.substr(0, size);
}

std::optional<std::uint64_t> DatabaseFile::Size() {
  if (!seekable_) return std::nullopt;
  return static_cast<std::uint64_t>(size_);
}

void DatabaseFile::Rewind() {
  assert(seekable_);
  position_ = 0;
}
