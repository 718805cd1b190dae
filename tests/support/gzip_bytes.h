// Bytes packed as one gzip member (zlib at its best compression, no name
// or time in the header), for databases and downloads made by a test.
#pragma once

#include <string>
#include <string_view>

// The gzip form of `bytes`: the same bytes always give the same member.
// Aborts should zlib fail, which no input can make it do.
std::string Gzip(std::string_view bytes);
