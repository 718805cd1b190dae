// What the download does after one request: a plain function of what the
// request came to (the HTTP status, how the transfer and the body ended,
// the resume state), apart from the transfer that gathers those facts
// (transfer.h) and the part that holds the bytes (part_file.h). Pure; the
// wait before a retry is retry_policy.h's.
#pragma once

#include <cstdint>
#include <string>

#include "download/http_client.h"
#include "download/part_file.h"

// What one request came to.
struct TryFacts {
  int status = 0;  // the answer's; 0 when none came
  HttpFailure failure = HttpFailure::kNone;
  BodyStop body = BodyStop::kNone;
  bool body_started = false;  // the part writer was given the answer's head
  bool location = false;      // the answer named a Location
  bool conditional = false;   // the request carried the kept copy's validators
  // A 416 to a Range from the part's end that names the file's length as
  // the part's size: the part holds the whole file already.
  bool part_is_whole = false;
  // Some of what the part holds came before this answer (a 206 took it on).
  bool appended = false;
  bool restarted = false;     // the part was begun again from byte 0 in this try
  bool part_unclosed = false; // closing the part failed
  bool ended_short = false;   // the body ended before the end the answer gave
  bool time_up = false;       // --max-time has passed
  // The whole file in the part failed the check (a second judgement,
  // after kCheck).
  bool damaged = false;
};

// What the run does next.
enum class Next : std::uint8_t {
  kNotModified,  // done: the server vouched for the kept copy
  kCheck,        // the part holds the whole file: check it, then keep it
  kFollow,       // ask where the Location leads (url_check.h's rules)
  kRestart,      // begin the part again from byte 0, in this try
  kRetry,        // it may pass: another try after a wait, while tries are left
  kPostpone,     // the server's fault, not one a few minutes mend: a later run (75)
  kRefuse,       // it will not change by itself (69)
  kFail,         // the part could not be written (74)
  kOutOfTime,    // --max-time passed (75, no retry)
};

// Why, for the message.
enum class Why : std::uint8_t {
  kNotModified,
  kComplete,         // the body ended where it said
  kPartWhole,        // a 416 says the part is the whole file
  kRedirect,
  kNotABeginning,    // a 416: the part is not a beginning of the file now
  kBadRange,         // a 206 that is not the rest of the file
  kPartChanged,      // the part became something not ours to append to
  kDamaged,          // the whole file failed the check
  kUnaskedNotModified,  // a 304 to a request without validators
  kHeadersTooLarge,
  kNotGzip,
  kTooLarge,
  kCertificate,
  kTransport,        // the connection failed for now: refused, reset, timed out
  kServerBusy,       // 408, 429, 500, 502, 503, 504
  kServerFault,      // any other 5xx
  kStatus,           // any other 3xx or 4xx
  kNoAnswer,         // no answer that carries the file, in any other way
  kEndedShort,
  kWrite,
  kTimeUp,
};

struct Verdict {
  Next next = Next::kRefuse;
  Why why = Why::kNoAnswer;
  // What the part holds is not kept: it is removed before anything else.
  bool drop_part = false;
  bool operator==(const Verdict&) const = default;
};

// The rules, in the order they apply:
//   body kWrite -> kFail; body kTimeUp, or a timeout once --max-time passed -> kOutOfTime;
//   headers beyond the bound -> kRefuse; a 3xx with a Location -> kFollow;
//   304 -> kNotModified (kRefuse unless conditional);
//   416 -> kCheck when the part is whole, else kRestart once;
//   a 206 not the rest, a part not ours -> kRestart once, then kRetry;
//   not gzip, above --max-size, a certificate -> kRefuse;
//   no connection, a timeout, a reset during an answer -> kRetry;
//   408, 429, 500, 502, 503, 504 -> kRetry; another 5xx -> kPostpone;
//   other statuses from 300 -> kRefuse;
//   the part not closed -> kFail; a body that ended short -> kRetry; else kCheck.
//   A damaged file -> kRestart when it was appended to and not begun again yet,
//   else kRefuse.
Verdict JudgeTry(const TryFacts& facts);

// The details a verdict's words take, all as the program shows them.
struct TryDetails {
  std::string url;           // the address asked, without its password
  std::string said;          // the HTTP library's words, escaped
  int status = 0;
  std::string content_range; // as the answer gave it
  std::string range_fault;   // PartWriter::RangeFault
  std::string first_bytes;   // PartWriter::FirstBytes
  std::string part_path;
  std::int64_t max_bytes = 0;
  std::int64_t came = 0, end = 0;  // ended short: the bytes of the file, and its length
};

// The message of a verdict that ends a try (kRetry, kPostpone, kRefuse), after
// "vantrel: ": "https://a.org/x.gz: HTTP 404 (no such file on the server)".
// "" for the others, and for kDamaged, kWrite and kTimeUp, which the run
// words with what it knows of itself.
std::string VerdictText(const Verdict& verdict, const TryDetails& details);
