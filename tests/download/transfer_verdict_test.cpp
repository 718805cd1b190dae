// The download's verdict on what one request came to, row by row in the
// order the rules apply, and the words of the verdicts that end a try.
#include "download/transfer_verdict.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(JudgeTryTest, Rows) {
  struct Row {
    const char* what;
    TryFacts facts;
    Verdict verdict;
  };
  using F = HttpFailure;
  using B = BodyStop;
  const Verdict check{Next::kCheck, Why::kComplete, false};
  const Row rows[] = {
      // The file, whole.
      {"a 200 to its end", {.status = 200, .body_started = true}, check},
      {"a 206 to its end", {.status = 206, .body_started = true, .appended = true}, check},
      {"a 206 that ended short", {.status = 206, .body_started = true, .appended = true, .ended_short = true},
       {Next::kRetry, Why::kEndedShort, false}},
      {"the part not closed", {.status = 200, .body_started = true, .part_unclosed = true},
       {Next::kFail, Why::kWrite, false}},
      // The run's own ends come before what the server said.
      {"the part not written", {.status = 404, .body = B::kWrite}, {Next::kFail, Why::kWrite, false}},
      {"--max-time in the body", {.status = 200, .body = B::kTimeUp, .body_started = true},
       {Next::kOutOfTime, Why::kTimeUp, false}},
      {"a timeout once --max-time passed", {.failure = F::kTimeout, .time_up = true},
       {Next::kOutOfTime, Why::kTimeUp, false}},
      {"a timeout before it", {.failure = F::kTimeout}, {Next::kRetry, Why::kTransport, false}},
      // Redirects and validators.
      {"a megabyte of headers", {.status = 302, .failure = F::kHeadersTooLarge, .location = true},
       {Next::kRefuse, Why::kHeadersTooLarge, false}},
      {"302 with a Location", {.status = 302, .location = true}, {Next::kFollow, Why::kRedirect, false}},
      {"301 with a Location", {.status = 301, .location = true}, {Next::kFollow, Why::kRedirect, false}},
      {"302 without one", {.status = 302}, {Next::kRefuse, Why::kStatus, false}},
      {"304, asked", {.status = 304, .conditional = true}, {Next::kNotModified, Why::kNotModified, false}},
      {"304 with a Location", {.status = 304, .location = true, .conditional = true},
       {Next::kNotModified, Why::kNotModified, false}},
      {"304, not asked", {.status = 304}, {Next::kRefuse, Why::kUnaskedNotModified, false}},
      // The part and its resume.
      {"416, the part whole", {.status = 416, .part_is_whole = true}, {Next::kCheck, Why::kPartWhole, false}},
      {"416, the part whole, restarted", {.status = 416, .part_is_whole = true, .restarted = true},
       {Next::kCheck, Why::kPartWhole, false}},
      {"416 to another length", {.status = 416}, {Next::kRestart, Why::kNotABeginning, true}},
      {"416 once restarted", {.status = 416, .restarted = true}, {Next::kRefuse, Why::kStatus, false}},
      {"a 206 not the rest", {.status = 206, .body = B::kBadRange, .body_started = true},
       {Next::kRestart, Why::kBadRange, true}},
      {"a 206 not the rest, again", {.status = 206, .body = B::kBadRange, .body_started = true, .restarted = true},
       {Next::kRetry, Why::kBadRange, true}},
      {"a part not ours", {.status = 206, .body = B::kBadPart, .body_started = true},
       {Next::kRestart, Why::kPartChanged, true}},
      {"a part not ours, again", {.status = 206, .body = B::kBadPart, .body_started = true, .restarted = true},
       {Next::kRetry, Why::kPartChanged, true}},
      {"damaged, resumed", {.status = 206, .body_started = true, .appended = true, .damaged = true},
       {Next::kRestart, Why::kDamaged, true}},
      {"damaged, the part whole", {.status = 416, .part_is_whole = true, .damaged = true},
       {Next::kRestart, Why::kDamaged, true}},
      {"damaged, resumed and begun again", {.status = 206, .body_started = true, .appended = true, .restarted = true, .damaged = true},
       {Next::kRefuse, Why::kDamaged, true}},
      {"damaged from byte 0", {.status = 200, .body_started = true, .damaged = true},
       {Next::kRefuse, Why::kDamaged, true}},
      // What the body refused.
      {"not gzip", {.status = 200, .body = B::kNotGzip, .body_started = true}, {Next::kRefuse, Why::kNotGzip, true}},
      {"above --max-size", {.status = 200, .body = B::kTooLarge, .body_started = true},
       {Next::kRefuse, Why::kTooLarge, true}},
      // The transport.
      {"a certificate", {.failure = F::kCertificate}, {Next::kRefuse, Why::kCertificate, false}},
      {"no connection", {.failure = F::kConnect}, {Next::kRetry, Why::kTransport, false}},
      {"a reset before any answer", {.failure = F::kTransfer}, {Next::kRetry, Why::kTransport, false}},
      {"a reset during a 200", {.status = 200, .failure = F::kTransfer, .body_started = true},
       {Next::kRetry, Why::kTransport, false}},
      {"a reset during a 206", {.status = 206, .failure = F::kTransfer, .body_started = true, .appended = true},
       {Next::kRetry, Why::kTransport, false}},
      {"a reset during a 404", {.status = 404, .failure = F::kTransfer}, {Next::kRefuse, Why::kStatus, false}},
      {"a reset during a 503", {.status = 503, .failure = F::kTransfer}, {Next::kRetry, Why::kServerBusy, false}},
      {"anything else the library says", {.failure = F::kOther}, {Next::kRefuse, Why::kNoAnswer, false}},
      // Statuses: only what may pass is tried again; any other 5xx waits
      // for the next run (75), while a 4xx will not change by itself (69).
      {"408", {.status = 408, .body = B::kStatus}, {Next::kRetry, Why::kServerBusy, false}},
      {"429", {.status = 429, .body = B::kStatus}, {Next::kRetry, Why::kServerBusy, false}},
      {"500", {.status = 500, .body = B::kStatus}, {Next::kRetry, Why::kServerBusy, false}},
      {"502", {.status = 502, .body = B::kStatus}, {Next::kRetry, Why::kServerBusy, false}},
      {"503", {.status = 503, .body = B::kStatus}, {Next::kRetry, Why::kServerBusy, false}},
      {"504", {.status = 504, .body = B::kStatus}, {Next::kRetry, Why::kServerBusy, false}},
      {"501", {.status = 501, .body = B::kStatus}, {Next::kPostpone, Why::kServerFault, false}},
      {"505", {.status = 505, .body = B::kStatus}, {Next::kPostpone, Why::kServerFault, false}},
      {"507", {.status = 507, .body = B::kStatus}, {Next::kPostpone, Why::kServerFault, false}},
      {"400", {.status = 400, .body = B::kStatus}, {Next::kRefuse, Why::kStatus, false}},
      {"403", {.status = 403, .body = B::kStatus}, {Next::kRefuse, Why::kStatus, false}},
      {"404", {.status = 404, .body = B::kStatus}, {Next::kRefuse, Why::kStatus, false}},
      {"410", {.status = 410, .body = B::kStatus}, {Next::kRefuse, Why::kStatus, false}},
      {"204, no file", {.status = 204, .body = B::kStatus, .body_started = false}, {Next::kRefuse, Why::kNoAnswer, false}},
      {"a 200 the body never saw", {.status = 200}, {Next::kRefuse, Why::kNoAnswer, false}},
      {"a 200 stopped otherwise", {.status = 200, .failure = F::kStopped, .body_started = true},
       {Next::kRefuse, Why::kNoAnswer, false}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const Verdict verdict = JudgeTry(row.facts);
    EXPECT_EQ(verdict.next, row.verdict.next);
    EXPECT_EQ(verdict.why, row.verdict.why);
    EXPECT_EQ(verdict.drop_part, row.verdict.drop_part);
  }
}

TEST(VerdictTextTest, Words) {
  const TryDetails details{.url = "https://a.org/x.gz",
                           .said = "Couldn't connect to server",
                           .status = 404,
                           .content_range = "bytes 0-9/\x1b[2J",
                           .range_fault = "not the range asked for (the whole file)",
                           .first_bytes = "<html>\r\n",
                           .part_path = "/c/astorb.dat.gz.part",
                           .max_bytes = 100,
                           .came = 90,
                           .end = 95};
  struct Row {
    Next next;
    Why why;
    int status;
    std::string text;
  };
  const std::string u = "https://a.org/x.gz: ";
  const Row rows[] = {
      {Next::kRefuse, Why::kStatus, 404, u + "HTTP 404 (no such file on the server)"},
      {Next::kRefuse, Why::kStatus, 410, u + "HTTP 410"},
      {Next::kPostpone, Why::kServerFault, 501,
       u + "HTTP 501 (the server's fault; not tried again before the next run)"},
      {Next::kRetry, Why::kServerBusy, 503, u + "HTTP 503 (the server's trouble, for now)"},
      {Next::kRetry, Why::kTransport, 0, u + "Couldn't connect to server"},
      {Next::kRefuse, Why::kNoAnswer, 0, u + "Couldn't connect to server"},
      {Next::kRetry, Why::kBadRange, 206,
       u + "HTTP 206 for bytes 0-9/\\x1B[2J, not the range asked for (the whole file)"},
      {Next::kRetry, Why::kPartChanged, 206,
       "/c/astorb.dat.gz.part: changed by another program while downloading"},
      {Next::kRefuse, Why::kNotGzip, 200, u + "the answer is not a gzip file; it starts with '<html>  '"},
      {Next::kRefuse, Why::kTooLarge, 200, u + "the file is larger than --max-size (100 bytes); stopped"},
      {Next::kRefuse, Why::kHeadersTooLarge, 200, u + "the answer's header lines pass 64 KiB; refused"},
      {Next::kRefuse, Why::kUnaskedNotModified, 304, u + "HTTP 304 to a request that asked for the file"},
      {Next::kRetry, Why::kEndedShort, 206, u + "the answer ended after 90 of 95 bytes"},
      {Next::kCheck, Why::kComplete, 200, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    TryDetails with = details;
    with.status = row.status;
    EXPECT_EQ(VerdictText({row.next, row.why, false}, with), row.text);
  }
  TryDetails silent = details;
  silent.said.clear();
  EXPECT_EQ(VerdictText({Next::kRefuse, Why::kNoAnswer, false}, silent),
            u + "no answer that carries the file");
}

}  // namespace
