// A file or pipe read and written as bytes, the wait for input cut short by
// a termination signal. One implementation per platform
// (stream_io_posix.cpp, stream_io_windows.cpp); the console's redirected
// streams and the file system's pipes both read through it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// A file or pipe: a descriptor on POSIX, a HANDLE's value on Windows.
using StreamHandle = std::intptr_t;

enum class StreamRead {
  kBytes,       // `count` bytes arrived
  kNothingYet,  // nothing without `wait`, or a signal cut the wait short
  kEnded,       // the end of the input, or an error that ends it all the same
};

// Up to `size` bytes. With `wait` it blocks until bytes come, the input
// ends or a termination signal arrives; without, it never blocks (a pipe
// may have nothing yet without having ended).
StreamRead ReadStream(StreamHandle stream, bool wait, char* buffer, std::size_t size,
                      std::size_t& count);
// All of `bytes`, retried after signals; false once the reader is gone (a
// closed pipe), and the rest is dropped.
bool WriteStream(StreamHandle stream, std::string_view bytes);
