#include "conversion/gzip_stream.h"

#include <zlib.h>

#include <cstring>
#include <new>

#include "textconv/error_code.h"

namespace {

// 64 KiB of compressed input per read: a few thousand reads for the whole
// published file, and no more memory than that.
constexpr std::size_t kInputSize = std::size_t{64} << 10;

// 15 bits of window, plus 16: the gzip wrapper only (header, CRC-32 and
// length checked at the end of each member).
constexpr int kGzipWindowBits = 15 + 16;

}  // namespace

bool IsGzipStart(std::string_view start) {
  return start.size() >= 2 && static_cast<unsigned char>(start[0]) == 0x1f &&
         static_cast<unsigned char>(start[1]) == 0x8b;
}

std::optional<std::uint32_t> GzipTrailerSize(std::string_view last_four) {
  if (last_four.size() != 4) return std::nullopt;
  std::uint32_t size = 0;
  for (int i = 3; i >= 0; --i) {
    size = (size << 8) | static_cast<unsigned char>(last_four[static_cast<std::size_t>(i)]);
  }
  return size;
}

struct GzipStream::State {
  z_stream z{};
  std::unique_ptr<Bytef[]> input{new Bytef[kInputSize]};
  std::uint64_t read = 0;  // compressed bytes read so far
  bool input_end = false;
  bool member_end = false;  // the last member's trailer has been checked
  bool finished = false;
};

GzipStream::GzipStream(ByteStream& compressed, std::string name)
    : compressed_(compressed), name_(std::move(name)), state_(std::make_unique<State>()) {
  if (inflateInit2(&state_->z, kGzipWindowBits) != Z_OK) throw std::bad_alloc();
}

GzipStream::~GzipStream() { inflateEnd(&state_->z); }

void GzipStream::Fail(std::string_view what, std::uint64_t offset) {
  RaiseOnFile(ErrorCode::kIllegalFunctionCall, name_,
              std::string(what) + " at byte offset " + std::to_string(offset));
}

// Keeps the bytes inflate has not taken yet at the front and reads more
// after them; false when the compressed stream has nothing more.
bool GzipStream::FillInput() {
  State& s = *state_;
  if (s.input_end) return false;
  z_stream& z = s.z;
  if (z.avail_in > 0 && z.next_in != s.input.get()) std::memmove(s.input.get(), z.next_in, z.avail_in);
  z.next_in = s.input.get();
  const std::size_t got =
      compressed_.Read(reinterpret_cast<char*>(s.input.get()) + z.avail_in, kInputSize - z.avail_in);
  if (got == 0) {
    s.input_end = true;
    return false;
  }
  z.avail_in += static_cast<uInt>(got);
  s.read += got;
  return true;
}

// Zero bytes after the last member are padding (tapes, some copying
// tools), which gzip itself accepts: true when nothing else follows, after
// reading them all; false at the first byte that is not zero.
bool GzipStream::OnlyZerosFollow() {
  z_stream& z = state_->z;
  for (;;) {
    while (z.avail_in > 0 && z.next_in[0] == 0) {
      ++z.next_in;
      --z.avail_in;
    }
    if (z.avail_in > 0) return false;
    if (!FillInput()) return true;
  }
}

std::size_t GzipStream::Read(char* out, std::size_t size) {
  State& s = *state_;
  z_stream& z = s.z;
  if (s.finished || size == 0) return 0;
  // zlib counts in 32 bits; the callers ask for at most a block.
  const uInt want = static_cast<uInt>(size < (std::size_t{1} << 30) ? size : std::size_t{1} << 30);
  z.next_out = reinterpret_cast<Bytef*>(out);
  z.avail_out = want;
  while (z.avail_out > 0) {
    const bool produced = z.avail_out < want;
    if (s.member_end) {
      if (produced) break;
      if (z.avail_in < 2) FillInput();
      if (z.avail_in == 0) {
        s.finished = true;  // the end of the last member is the end
        break;
      }
      if (z.next_in[0] == 0 && OnlyZerosFollow()) {
        s.finished = true;
        break;
      }
      if (z.avail_in < 2 || !IsGzipStart({reinterpret_cast<const char*>(z.next_in), 2})) {
        Fail("bytes after the gzip data that begin no gzip member", s.read - z.avail_in);
      }
      inflateReset(&z);
      s.member_end = false;
    }
    if (z.avail_in == 0) {
      // What is decompressed already goes out first: a pipe may make the
      // next read wait.
      if (produced) break;
      if (!FillInput()) Fail("gzip data cut short", s.read);
    }
    const int result = inflate(&z, Z_NO_FLUSH);
    if (result == Z_STREAM_END) {
      s.member_end = true;
    } else if (result == Z_BUF_ERROR) {
      if (!FillInput()) Fail("gzip data cut short", s.read);
    } else if (result == Z_MEM_ERROR) {
      throw std::bad_alloc();
    } else if (result != Z_OK) {
      const std::string why = z.msg != nullptr ? z.msg : "invalid data";
      Fail("corrupt gzip data (" + why + ")", s.read - z.avail_in);
    }
  }
  return want - z.avail_out;
}
