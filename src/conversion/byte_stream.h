// The database's bytes read forward: what gzip decompresses from, and what
// a database that cannot be read at any offset (standard input, gzip) is
// read through. DatabaseFile is the one that holds a descriptor on the
// FileSystem seam.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "shell/files/file_system.h"

class ByteStream {
 public:
  virtual ~ByteStream() = default;
  // Up to `size` bytes from where the last read ended; 0 only at the end.
  // Raises the ErrorCode of a failed read, its detail naming the file.
  virtual std::size_t Read(char* out, std::size_t size) = 0;
};

// An open database: a regular file (read at any offset, and forward from
// the start) or a stream such as standard input (forward only). Closed with
// it. Every failure raises its ErrorCode with the file's name as detail; a
// read that a termination signal interrupts ends the program as the signal
// does (ProgramEnd), so that a stalled pipe never holds the program.
class DatabaseFile final : public ByteStream {
 public:
  // `size`: the file's size when it was opened (a seekable file's).
  DatabaseFile(FileSystem& fs, FileHandle handle, std::string name, bool seekable,
               FileSize size = 0);
  ~DatabaseFile() override;
  DatabaseFile(const DatabaseFile&) = delete;
  DatabaseFile& operator=(const DatabaseFile&) = delete;

  bool Seekable() const { return seekable_; }
  const std::string& Name() const { return name_; }
  // Seekable only: up to `size` bytes at `offset`, fewer only at the end.
  std::size_t ReadAt(std::uint64_t offset, char* out, std::size_t size);
  std::size_t Read(char* out, std::size_t size) override;
  // The first `size` bytes (fewer when the file is shorter), without
  // consuming them: a stream keeps them for its next reads.
  std::string Peek(std::size_t size);
  // The file's size in bytes when it was opened; nothing for a stream.
  std::optional<std::uint64_t> Size();
  // Seekable only: the forward reads start again at byte 0.
  void Rewind();

 private:
  std::size_t ReadOnce(char* out, std::size_t size);

  FileSystem& fs_;
  FileHandle handle_;
  std::string name_;
  bool seekable_;
  FileSize size_;
  std::uint64_t position_ = 0;  // of the forward reads
  std::string peeked_;          // a stream's bytes read by Peek, not yet by Read
  std::size_t peeked_used_ = 0;
};
