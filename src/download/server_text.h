// Text that came from a server (header values, the HTTP library's words
// about an answer) on its way into a later request or a message. Pure.
#pragma once

#include <string>
#include <string_view>

// Whether an ETag or a Last-Modified may be kept and sent back: printable
// ASCII only, as the header's grammar has it, so that no byte of it can
// end a header line of the next request (a bare CR) or reach a terminal.
//   "\"5f-12\"" and "Wed, 30 Dec 2026 04:00:00 GMT" -> true
//   "\"a\rInjected: yes\"" -> false; "" -> false
bool UsableValidator(std::string_view value);

// For a message: printable ASCII as it is, every other byte as \xNN (a
// server's bytes are ASCII by the protocol; a byte above 127 may be half
// of a terminal's control sequence in UTF-8).
//   "bytes 0-9/10" stays; ESC [2J -> \x1B[2J; 0xC2 0x9B -> \xC2\x9B
std::string ShownServerText(std::string_view text);

// What a server started a body with, for a message: quoted, printable
// ASCII as it is, blanks for line ends and tabs, dots for other bytes, at
// most 40 characters and "..." when there is more.
//   "<html>\r\n<body>" -> "'<html>  <body>'"
std::string BodyExcerpt(std::string_view bytes);
