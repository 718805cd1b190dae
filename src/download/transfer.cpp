// The requests of one try and the verdict on each answer.
#include "download/transfer.h"

#include <algorithm>
#include <cassert>

#include "conversion/command_report.h"
#include "conversion/exit_status.h"
#include "download/retry_policy.h"
#include "download/server_text.h"
#include "download/shown_url.h"
#include "download/transfer_verdict.h"
#include "download/update_options.h"
#include "download/url_check.h"

namespace {

constexpr int kMostRedirects = 5;

TryEnd Ended(TryEnd::Kind kind) {
  TryEnd end;
  end.kind = kind;
  return end;
}

TryEnd Stopped(std::string message, int status) {
  TryEnd end = Ended(TryEnd::Kind::kStop);
  end.message = std::move(message);
  end.status = status;
  return end;
}

}  // namespace

// One request: the facts for its verdict, the details for its words, and
// what the answer said.
struct Transfer::Asked {
  TryFacts facts;
  TryDetails details;
  HttpHead head;  // of the file: what the part came with
  std::string location;
  std::optional<double> retry_after;
  WriteFault fault;  // Next::kFail
  bool part_is_folder = false;
  bool signalled = false;
};

TryEnd Transfer::Try(const std::string& start_url, const std::string& shown_url) {
  std::string url = start_url;
  bool restarted = false;
  for (int redirects = 0;;) {
    Asked asked = Ask(url, restarted);
    if (asked.signalled) return Ended(TryEnd::Kind::kSignalled);
    if (asked.part_is_folder) {
      return Stopped(setup_.cache.Of(kPartName) +
                         ": is a folder, not a download of ours; remove it to download again",
                     kExitCannotCreate);
    }
    Verdict verdict = JudgeTry(asked.facts);
    std::string damage;
    if (verdict.next == Next::kCheck) {
      const std::optional<std::string> wrong = setup_.check_part();
      if (!wrong) {
        TryEnd whole = Ended(TryEnd::Kind::kWhole);
        whole.head = asked.head;
        whole.resumed = asked.facts.appended || asked.facts.part_is_whole;
        return whole;
      }
      damage = *wrong;
      asked.facts.damaged = true;
      verdict = JudgeTry(asked.facts);
    }
    if (verdict.drop_part) setup_.cache.System().Remove(setup_.cache.Of(kPartName).c_str());
    switch (verdict.next) {
      case Next::kFollow: {
        const std::string next = ResolveLocation(url, asked.location);
        if (const std::string fault = RedirectFault(url, next); !fault.empty()) {
          return Stopped(ShownUrl(url) + ": " + fault, kExitUnavailable);
        }
        if (++redirects > kMostRedirects) {
          return Stopped(shown_url + ": more than " + std::to_string(kMostRedirects) + " redirects",
                         kExitUnavailable);
        }
        url = next;
        continue;
      }
      case Next::kRestart:
        restarted = true;
        continue;
      case Next::kNotModified:
        return Ended(TryEnd::Kind::kNotModified);
      case Next::kRetry: {
        TryEnd retry = Ended(TryEnd::Kind::kRetry);
        retry.message = VerdictText(verdict, asked.details);
        retry.status = kExitTryLater;
        retry.retry_after = asked.retry_after;
        return retry;
      }
      case Next::kPostpone:
        return Stopped(VerdictText(verdict, asked.details), kExitTryLater);
      case Next::kRefuse:
        if (verdict.why == Why::kDamaged) {
          setup_.state.part_url.clear();
          setup_.cache.WriteWhole(kStateName, StateText(setup_.state));
          return Stopped(shown_url + ": the downloaded file is damaged: " + damage +
                             "; the kept copy is unchanged",
                         kExitUnavailable);
        }
        return Stopped(VerdictText(verdict, asked.details), kExitUnavailable);
      case Next::kFail:
        return Stopped(asked.fault.path + ": " + ErrnoWords(asked.fault.error) +
                           " while downloading " + shown_url + "; the kept copy is unchanged",
                       kExitIoError);
      case Next::kOutOfTime:
        return Ended(TryEnd::Kind::kOutOfTime);
      case Next::kCheck:
        break;
    }
    assert(false && "a checked part is judged again");
    return Stopped(shown_url + ": no answer that carries the file", kExitUnavailable);
  }
}

// Conditional on the kept copy while the state vouches for it, for the
// rest of the part while the part can be resumed, the body into the part.
Transfer::Asked Transfer::Ask(const std::string& url, bool restarted) {
  Asked asked;
  FileSystem& fs = setup_.cache.System();
  const UpdateState& state = setup_.state;
  const std::string part_path = setup_.cache.Of(kPartName);
  const PartOnDisk part = LookAtPart(fs, part_path);
  if (part.folder) {
    asked.part_is_folder = true;
    return asked;
  }
  const std::string validator = RangeValidator(state.part_etag, state.part_last_modified);
  const bool resume = part.size > 0 && state.part_url == setup_.kept_url && !validator.empty();
  HttpRequest request;
  request.url = url;
  request.user_agent = setup_.user_agent;
  request.ca_file = setup_.ca_file;
  request.connect_timeout_seconds = setup_.connect_timeout_seconds;
  request.stall_seconds = setup_.stall_seconds;
  request.max_seconds = std::max(0.001, setup_.seconds_left());
  const bool conditional =
      state.url == setup_.kept_url && state.length >= 0 &&
      setup_.cache.RegularSize(kKeptName) == state.length &&
      (UsableValidator(state.etag) || UsableValidator(state.last_modified));
  if (conditional) {
    if (UsableValidator(state.etag)) request.if_none_match = state.etag;
    if (UsableValidator(state.last_modified)) request.if_modified_since = state.last_modified;
  }
  if (resume) {
    request.range_from = part.size;
    request.if_range = validator;
  }
  PartWriter body(fs, part_path, request, setup_.max_bytes,
                  PartHooks{.opened = [this](const HttpHead& head) { return KeepPartFacts(head); },
                            .stopped = [this] { return setup_.stop_signal() != 0; },
                            .time_up = [this] { return setup_.seconds_left() <= 0; },
                            .progress = setup_.progress()});
  const HttpResult got = setup_.http.Get(request, body);
  setup_.end_progress();
  const int closed = body.Close();
  // A 200 starts the file afresh: only its bytes and what follows them are
  // this file's.
  if (body.Head().status == 200) bytes_ = 0;
  bytes_ += static_cast<std::uint64_t>(body.Received());
  if (setup_.stop_signal() != 0) {
    asked.signalled = true;
    return asked;
  }

  const int status = got.head.status;
  const std::int64_t came = body.Offset() + body.Received();
  asked.facts = TryFacts{
      .status = status,
      .failure = got.failure,
      .body = body.Stopped(),
      .body_started = body.Head().status != 0,
      .location = !got.head.location.empty(),
      .conditional = conditional,
      .part_is_whole = status == 416 && resume &&
                       got.head.content_range == "bytes */" + std::to_string(part.size),
      .appended = body.Offset() > 0,
      .restarted = restarted,
      .part_unclosed = closed < 0,
      .ended_short = body.End() >= 0 && came < body.End(),
      .time_up = setup_.seconds_left() <= 0,
  };
  asked.details = TryDetails{
      .url = ShownUrl(url),
      .said = ShownServerText(got.error_text),
      .status = status,
      .content_range = got.head.content_range,
      .range_fault = body.RangeFault(),
      .first_bytes = body.FirstBytes(),
      .part_path = part_path,
      .max_bytes = setup_.max_bytes,
      .came = came,
      .end = body.End(),
  };
  asked.head = body.Head();
  if (asked.facts.part_is_whole) {
    // What the part came with, as the state says.
    asked.head.etag = state.part_etag;
    asked.head.last_modified = state.part_last_modified;
  }
  asked.location = got.head.location;
  asked.retry_after = RetryAfterSeconds(got.head.retry_after, got.head.date);
  asked.fault = body.Stopped() == BodyStop::kWrite ? body.Fault() : WriteFault{part_path, -closed};
  return asked;
}

// What the part holds, said before its first byte, so that a run stopped
// anywhere leaves a part the next run can ask the rest of.
std::optional<WriteFault> Transfer::KeepPartFacts(const HttpHead& head) {
  UpdateState& state = setup_.state;
  state.part_url = setup_.kept_url;
  state.part_etag = head.etag;
  state.part_last_modified = head.last_modified;
  if (const int written = setup_.cache.WriteWhole(kStateName, StateText(state)); written < 0) {
    return WriteFault{setup_.cache.Of(kStateName), -written};
  }
  return std::nullopt;
}
