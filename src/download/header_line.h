// One header line of an HTTP answer read into the head it belongs to.
// Pure; libcurl hands the lines over one by one (http_client_posix.cpp),
// WinHTTP gives the fields by name.
#pragma once

#include <string_view>

#include "download/http_client.h"

// Reads `line` (its CR LF included, as it came) into `head`. A status line
// starts a new head, since every answer on the way comes through (a 100
// Continue, a proxy's 200 to CONNECT): "HTTP/1.1 206 Partial Content" ->
// status 206, every field empty. A field the program uses is kept, its
// value without the blanks around it, the name in any case: "etag:
// \"a1\"\r\n" -> etag "\"a1\"". Content-Length is kept only when it is a
// whole number of bytes ("12x", "-1" and "" are none). Other lines, the
// empty one that ends the head among them, change nothing.
void ReadHeaderLine(std::string_view line, HttpHead& head);
