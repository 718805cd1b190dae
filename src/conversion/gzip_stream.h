// gzip decompression as a forward byte stream, through zlib's streaming
// interface: memory stays at two fixed buffers whatever the file's size.
// Members that follow one another (as `cat a.gz b.gz` makes) read as one
// stream, as gzip reads them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "conversion/byte_stream.h"

// True when `start` begins as every gzip member does (bytes 1F 8B).
bool IsGzipStart(std::string_view start);

// What a gzip file's last four bytes say of its content: the size of the
// last member's data modulo 2^32, which is the whole content's size for a
// file of one member under 4 GiB (as published). Nothing when the file is
// too short to be a gzip file. 0x1f 0x8b ... 0x10 0x00 0x00 0x00 -> 16.
std::optional<std::uint32_t> GzipTrailerSize(std::string_view last_four);

class GzipStream final : public ByteStream {
 public:
  // Reads the compressed bytes from `compressed`, which outlives it; `name`
  // goes into the details.
  GzipStream(ByteStream& compressed, std::string name);
  ~GzipStream() override;
  GzipStream(const GzipStream&) = delete;
  GzipStream& operator=(const GzipStream&) = delete;

  // Raises 5 with a detail naming the file and the byte offset in it for
  // corrupt data (a wrong check sum too), a stream that ends inside a
  // member, and bytes after a member that begin no other member (zero
  // bytes to the end are padding, as gzip takes them):
  // "astorb.dat.gz: gzip data cut short at byte 5000". Raises what the
  // compressed stream raises.
  std::size_t Read(char* out, std::size_t size) override;

 private:
  struct State;
  [[noreturn]] void Fail(std::string_view what, std::uint64_t offset);
  bool FillInput();
  bool OnlyZerosFollow();

  ByteStream& compressed_;
  std::string name_;
  std::unique_ptr<State> state_;
};
