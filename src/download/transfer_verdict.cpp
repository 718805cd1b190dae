// The download's policy: which answers end it, which pass, which begin the
// part again.
#include "download/transfer_verdict.h"

#include "download/server_text.h"

namespace {

constexpr Verdict Go(Next next, Why why, bool drop_part = false) { return {next, why, drop_part}; }

bool TransientTransport(const TryFacts& facts) {
  const bool answered = facts.status == 200 || facts.status == 206;
  return facts.failure == HttpFailure::kConnect || facts.failure == HttpFailure::kTimeout ||
         (facts.failure == HttpFailure::kTransfer && (answered || facts.status == 0));
}

// Whether an HTTP status may pass by itself: a retry may find it gone.
bool PassingStatus(int status) {
  switch (status) {
    case 408:  // Request Timeout
    case 429:  // Too Many Requests
    case 500:  // Internal Server Error
    case 502:  // Bad Gateway
    case 503:  // Service Unavailable
    case 504:  // Gateway Timeout
      return true;
    default:
      return false;
  }
}

}  // namespace

Verdict JudgeTry(const TryFacts& facts) {
  if (facts.damaged) {
    // Only a file that came whole from byte 0 is called damaged: a resumed
    // one may have been spliced onto bytes of a version since replaced.
    const bool resumed = facts.appended || facts.part_is_whole;
    return Go(resumed && !facts.restarted ? Next::kRestart : Next::kRefuse, Why::kDamaged, true);
  }
  if (facts.body == BodyStop::kWrite) return Go(Next::kFail, Why::kWrite);
  if (facts.body == BodyStop::kTimeUp ||
      (facts.failure == HttpFailure::kTimeout && facts.time_up)) {
    return Go(Next::kOutOfTime, Why::kTimeUp);
  }
  if (facts.failure == HttpFailure::kHeadersTooLarge) {
    return Go(Next::kRefuse, Why::kHeadersTooLarge);
  }
  const int status = facts.status;
  if (status >= 300 && status < 400 && status != 304 && facts.location) {
    return Go(Next::kFollow, Why::kRedirect);
  }
  if (status == 304) {
    return facts.conditional ? Go(Next::kNotModified, Why::kNotModified)
                             : Go(Next::kRefuse, Why::kUnaskedNotModified);
  }
  // The part is whole already (a run stopped between the last byte and
  // the check): checked as it is.
  if (status == 416 && facts.part_is_whole) return Go(Next::kCheck, Why::kPartWhole);
  // Else the part is not a beginning of what the server has now.
  if (status == 416 && !facts.restarted) return Go(Next::kRestart, Why::kNotABeginning, true);
  if (facts.body == BodyStop::kBadRange || facts.body == BodyStop::kBadPart) {
    // Begun again from byte 0, whatever of it came removed with the part;
    // a server that answers so again may answer otherwise later.
    const Why why = facts.body == BodyStop::kBadRange ? Why::kBadRange : Why::kPartChanged;
    return Go(facts.restarted ? Next::kRetry : Next::kRestart, why, true);
  }
  if (facts.body == BodyStop::kNotGzip) return Go(Next::kRefuse, Why::kNotGzip, true);
  if (facts.body == BodyStop::kTooLarge) return Go(Next::kRefuse, Why::kTooLarge, true);
  if (facts.failure == HttpFailure::kCertificate) return Go(Next::kRefuse, Why::kCertificate);
  if (TransientTransport(facts)) return Go(Next::kRetry, Why::kTransport);
  if (PassingStatus(status)) return Go(Next::kRetry, Why::kServerBusy);
  // A 501 or a 505 is the server's own fault: another try within minutes
  // meets the same server, but its keepers may mend it by the next run.
  if (status >= 500 && status < 600) return Go(Next::kPostpone, Why::kServerFault);
  if (status >= 300) return Go(Next::kRefuse, Why::kStatus);
  if (facts.failure != HttpFailure::kNone || (status != 200 && status != 206) ||
      !facts.body_started) {
    return Go(Next::kRefuse, Why::kNoAnswer);
  }
  if (facts.part_unclosed) return Go(Next::kFail, Why::kWrite);
  // A chunked answer can end cleanly before the length it gave.
  if (facts.ended_short) return Go(Next::kRetry, Why::kEndedShort);
  return Go(Next::kCheck, Why::kComplete);
}

std::string VerdictText(const Verdict& verdict, const TryDetails& details) {
  const std::string& url = details.url;
  const std::string status = "HTTP " + std::to_string(details.status);
  switch (verdict.why) {
    case Why::kUnaskedNotModified:
      return url + ": HTTP 304 to a request that asked for the file";
    case Why::kHeadersTooLarge:
      return url + ": the answer's header lines pass " + std::to_string(kMostHeaderBytes / 1024) +
             " KiB; refused";
    case Why::kBadRange:
      return url + ": HTTP 206 " +
             (details.content_range.empty()
                  ? std::string("without a Content-Range")
                  : "for " + ShownServerText(details.content_range)) +
             ", " + details.range_fault;
    case Why::kPartChanged:
      return details.part_path + ": changed by another program while downloading";
    case Why::kNotGzip:
      return url + ": the answer is not a gzip file; it starts with " +
             BodyExcerpt(details.first_bytes);
    case Why::kTooLarge:
      return url + ": the file is larger than --max-size (" + std::to_string(details.max_bytes) +
             " bytes); stopped";
    case Why::kCertificate:
    case Why::kTransport:
      return url + ": " + details.said;
    case Why::kServerBusy:
      return url + ": " + status + " (the server's trouble, for now)";
    case Why::kServerFault:
      return url + ": " + status + " (the server's fault; not tried again before the next run)";
    case Why::kStatus:
      return url + ": " + status + (details.status == 404 ? " (no such file on the server)" : "");
    case Why::kNoAnswer:
      return url + ": " + (details.said.empty() ? "no answer that carries the file" : details.said);
    case Why::kEndedShort:
      return url + ": the answer ended after " + std::to_string(details.came) + " of " +
             std::to_string(details.end) + " bytes";
    case Why::kNotModified:
    case Why::kComplete:
    case Why::kPartWhole:
    case Why::kRedirect:
    case Why::kNotABeginning:
    case Why::kDamaged:
    case Why::kWrite:
    case Why::kTimeUp:
      break;
  }
  return "";
}
