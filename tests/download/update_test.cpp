// The update run below main(), against a fake server: what each answer
// leads to (the status, the message, the kept copy, the requests that
// followed: validators, Range and If-Range, redirects, retries and their
// pauses), the state file, the lock, a full disk, and the conversion that
// runs only when the folder does not hold this copy yet.
#include "download/update.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "command_line.h"
#include "conversion/conversion_fixtures.h"
#include "conversion/conversion_harness.h"
#include "download/update_lock.h"
#include "shell/files/folder_lock.h"
#include "shell/base/signals.h"
#include "support/convert_seams.h"
#include "support/fake_clock.h"
#include "support/faulty_file_system.h"
#include "support/gzip_bytes.h"
#include "support/parsed_command_line.h"

namespace {

using conversion_fixtures::DatabaseBytes;
using conversion_fixtures::ReadBytes;
using conversion_fixtures::RealLines;
using conversion_fixtures::TempDir;
using conversion_fixtures::WriteBytes;

// Today's layout: a few real records.
std::string SmallDatabase(int count) {
  std::vector<std::string> records;
  for (const std::string& line : RealLines()) {
    if (line.size() == 267 && static_cast<int>(records.size()) < count) records.push_back(line);
  }
  return DatabaseBytes(records);
}

// One answer of the fake server, in the order the requests come.
struct Answer {
  enum class Kind {
    kFile, kStatus, kDrop, kRedirect, kHtml, kConnectFails, kCertificate,
    kOtherFile206,   // a 206 at the asked offset, of another file with its own ETag
    kShortRange,     // a 206 of the first 10 bytes of the rest only
    kUnaskedRange,   // a 206 of bytes 0-9, whatever was asked
    kLongRest,       // the rest as asked, then 5 bytes more, no Content-Length
    kCutRest,        // the rest but its last 5 bytes, no Content-Length, ended cleanly
    kTrickle,        // the whole file, the clock moving a second per 7 bytes
    kHugeHeaders,    // the client gave up on the answer's header lines
  } kind = Kind::kFile;
  int status = 0;            // kStatus
  std::int64_t after = 0;    // kDrop: bytes sent before the connection drops
  std::string location;      // kRedirect
  std::string retry_after;   // kStatus: a Retry-After, with the answer's Date
  std::string date;
};

// A server holding one file with an ETag and a date, answering as nginx
// does: 304 to matching validators, 206 to a Range whose If-Range
// matches, the whole file otherwise, 416 beyond its end.
class FakeServer final : public HttpClient {
 public:
  std::string file;
  std::string etag = "\"e1\"";
  std::string last_modified = "Wed, 30 Dec 2026 04:00:00 GMT";
  std::vector<Answer> answers;  // one per request; kFile when they run out
  std::vector<HttpRequest> requests;
  // Called with the request's number (1 for the first) before it is
  // answered: a file that changes between two tries, a part swapped.
  std::function<void(std::size_t)> on_request;
  FakeClock* clock = nullptr;  // what kTrickle moves

  HttpResult Get(const HttpRequest& request, HttpBody& body) override {
    requests.push_back(request);
    if (on_request) on_request(requests.size());
    const Answer answer =
        requests.size() <= answers.size() ? answers[requests.size() - 1] : Answer{};
    HttpResult result;
    const std::string size = std::to_string(file.size());
    switch (answer.kind) {
      case Answer::Kind::kHugeHeaders:
        result.head.status = 200;
        result.failure = HttpFailure::kHeadersTooLarge;
        return result;
      case Answer::Kind::kOtherFile206: {
        const std::int64_t from = request.range_from.value_or(0);
        // Letters no compressor shrinks much: longer than any offset asked.
        std::string letters;
        for (unsigned x = 1; letters.size() < 4000; x = x * 1103515245 + 12345) {
          letters += static_cast<char>('a' + (x >> 16) % 26);
        }
        const std::string other = Gzip(letters);
        result.head.status = 206;
        result.head.etag = "\"other\"";
        result.head.last_modified = last_modified;
        result.head.content_range = "bytes " + std::to_string(from) + "-" +
                                    std::to_string(other.size() - 1) + "/" +
                                    std::to_string(other.size());
        return Send(result, body, other.substr(static_cast<std::size_t>(from)), std::nullopt);
      }
      case Answer::Kind::kShortRange: {
        const std::int64_t from = request.range_from.value_or(0);
        result.head.status = 206;
        result.head.etag = etag;
        result.head.last_modified = last_modified;
        result.head.content_range =
            "bytes " + std::to_string(from) + "-" + std::to_string(from + 9) + "/" + size;
        return Send(result, body, file.substr(static_cast<std::size_t>(from), 10), std::nullopt);
      }
      case Answer::Kind::kUnaskedRange:
        result.head.status = 206;
        result.head.etag = etag;
        result.head.last_modified = last_modified;
        result.head.content_range = "bytes 0-9/" + size;
        return Send(result, body, file.substr(0, 10), std::nullopt);
      case Answer::Kind::kLongRest:
      case Answer::Kind::kCutRest: {
        const std::int64_t from = request.range_from.value_or(0);
        result.head.status = 206;
        result.head.etag = etag;
        result.head.last_modified = last_modified;
        result.head.content_range = "bytes " + std::to_string(from) + "-" +
                                    std::to_string(file.size() - 1) + "/" + size;
        std::string bytes = file.substr(static_cast<std::size_t>(from));
        if (answer.kind == Answer::Kind::kLongRest) bytes += "extra";
        if (answer.kind == Answer::Kind::kCutRest) bytes.resize(bytes.size() - 5);
        unknown_length_ = true;
        result = Send(result, body, bytes, std::nullopt);
        unknown_length_ = false;
        return result;
      }
      case Answer::Kind::kTrickle:
        result.head.status = 200;
        result.head.etag = etag;
        result.head.last_modified = last_modified;
        trickle_ = true;
        result = Send(result, body, file, std::nullopt);
        trickle_ = false;
        return result;
      case Answer::Kind::kConnectFails:
        result.failure = HttpFailure::kConnect;
        result.error_text = "Failed to connect to 127.0.0.1 port 9: Connection refused";
        return result;
      case Answer::Kind::kCertificate:
        result.failure = HttpFailure::kCertificate;
        result.error_text = "SSL certificate problem: unable to get local issuer certificate";
        return result;
      case Answer::Kind::kStatus:
        result.head.status = answer.status;
        result.head.retry_after = answer.retry_after;
        result.head.date = answer.date;
        return Send(result, body, "<html>error</html>", std::nullopt);
      case Answer::Kind::kRedirect:
        result.head.status = 302;
        result.head.location = answer.location;
        return result;
      case Answer::Kind::kHtml:
        result.head.status = 200;
        return Send(result, body, "<html><body>Please log in</body></html>", std::nullopt);
      case Answer::Kind::kFile:
      case Answer::Kind::kDrop:
        break;
    }
    result.head.etag = etag;
    result.head.last_modified = last_modified;
    if ((!request.if_none_match.empty() && request.if_none_match == etag) ||
        (request.if_none_match.empty() && !request.if_modified_since.empty() &&
         request.if_modified_since == last_modified)) {
      result.head.status = 304;
      return result;
    }
    std::int64_t from = 0;
    if (request.range_from && (request.if_range == etag || request.if_range == last_modified)) {
      from = *request.range_from;
      if (from >= static_cast<std::int64_t>(file.size())) {
        result.head.status = 416;
        result.head.content_range = "bytes */" + std::to_string(file.size());
        return result;
      }
      result.head.status = 206;
      result.head.content_range = "bytes " + std::to_string(from) + "-" +
                                  std::to_string(file.size() - 1) + "/" +
                                  std::to_string(file.size());
    } else {
      result.head.status = 200;
    }
    std::optional<std::int64_t> drop;
    if (answer.kind == Answer::Kind::kDrop) drop = answer.after;
    return Send(result, body, file.substr(static_cast<std::size_t>(from)), drop);
  }

 private:
  HttpResult Send(HttpResult result, HttpBody& body, const std::string& bytes,
                  std::optional<std::int64_t> drop) {
    if (!unknown_length_) result.head.content_length = static_cast<std::int64_t>(bytes.size());
    result.started = true;
    if (!body.Start(result.head)) {
      result.failure = HttpFailure::kStopped;
      return result;
    }
    const std::size_t count =
        drop ? static_cast<std::size_t>(*drop) : bytes.size();
    // In pieces, as a network delivers them.
    for (std::size_t at = 0; at < count; at += 7) {
      const std::size_t size = std::min<std::size_t>(7, count - at);
      if (trickle_) clock->Advance(1000);
      if (!body.Take(bytes.data() + at, size) ||
          !body.Continue(static_cast<std::int64_t>(at + size),
                         static_cast<std::int64_t>(bytes.size()))) {
        result.failure = HttpFailure::kStopped;
        return result;
      }
    }
    if (drop) {
      result.failure = HttpFailure::kTransfer;
      result.error_text = "transfer closed with outstanding read data remaining";
    }
    return result;
  }

  bool trickle_ = false;
  bool unknown_length_ = false;  // chunked, as it were
};

struct Outcome {
  int status = -1;
  std::string err, out;
};

// The fixture's clock, with a step taken at the next sleep: what another
// program does while the run waits.
class HookedClock final : public Clock {
 public:
  explicit HookedClock(FakeClock& inner) : inner_(inner) {}
  CivilTime Now() override { return inner_.Now(); }
  void Sleep(int milliseconds) override {
    inner_.Sleep(milliseconds);
    // The wait a run makes for the file system's clock to tick past its
    // last change has to pass for real where a test changes the folder
    // right after the run: a fake wait would let that change carry the
    // very time the run recorded, on a kernel that stamps coarsely.
    if (sleeps_for_real) std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    if (const std::function<void()> hook = std::exchange(at_next_sleep, {})) hook();
  }
  std::int64_t Microseconds() override { return inner_.Microseconds(); }
  std::function<void()> at_next_sleep;
  bool sleeps_for_real = false;

 private:
  FakeClock& inner_;
};

class UpdateTest : public ::testing::Test {
 protected:
  UpdateTest() {
    std::filesystem::create_directories(Elm());
    server_.file = Gzip(SmallDatabase(4));
    server_.clock = &clock_;
  }
  ~UpdateTest() override { SimulateTerminationSignal(0); }

  std::string Cache() const { return dir_ / "cache"; }
  std::string Elm() const { return dir_ / "elm"; }
  std::string Kept() const { return Cache() + "/astorb.dat.gz"; }
  std::string Part() const { return Cache() + "/astorb.dat.gz.part"; }
  std::size_t ElmCount() const {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(Elm())) ++n;
    return n;
  }

  Outcome Run(std::vector<std::string> args) {
    args.insert(args.begin(), {"vantrel", "update", "--output", Elm(), "--cache", Cache(),
                               "--url", url_});
    const CommandLine line = Parsed(args);
    Outcome outcome;
    if (line.action != CommandLine::Action::kUpdate) {
      ADD_FAILURE() << "not an update command: " << line.err;
      return outcome;
    }
    ConvertSeams convert =
        TestConvertSeams(faulty_, hooked_clock_, country_, outcome.out, outcome.err, dir_.path(),
                         DriveMap::FromVariables({{"VANTREL_DRIVE_C", dir_.path()}}));
    convert.error_is_smart_terminal = smart_;
    convert.pause = [this](double seconds) {
      pauses_.push_back(seconds);
      clock_.Advance(std::llround(seconds * 1000));
      return true;
    };
    UpdateSeams seams{
        .convert = convert,
        .http = *http_,
        .default_cache = std::nullopt,
        .user_agent = "vantrel/test",
        .lock_wait_seconds = 0.05,
    };
    outcome.status = RunUpdate(line.update, seams);
    return outcome;
  }

  TempDir dir_;
  HostFileSystem host_;
  FaultyFileSystem faulty_{host_};
  FakeClock clock_{conversion_fixtures::StampTime()};
  HookedClock hooked_clock_{clock_};
  CountrySettings country_;
  FakeServer server_;
  HttpClient* http_ = &server_;
  std::string url_ = "https://ftp.example.org/pub/astorb.dat.gz";
  std::vector<double> pauses_;
  bool smart_ = false;
};

using Kind = Answer::Kind;
Answer Status(int status) { return {Kind::kStatus, status, 0, "", "", ""}; }
Answer Drop(std::int64_t after) { return {Kind::kDrop, 0, after, "", "", ""}; }
Answer Redirect(const char* location) { return {Kind::kRedirect, 0, 0, location, "", ""}; }
Answer Plain(Kind kind) { return {kind, 0, 0, "", "", ""}; }
Answer Busy(int status, const char* retry_after, const char* date = "") {
  return {Kind::kStatus, status, 0, "", retry_after, date};
}

// What each run of answers comes to, from an empty cache folder.
struct AnswerRow {
  const char* what;
  std::vector<Answer> answers;
  std::vector<std::string> args;
  int status;
  std::string message;  // a part of standard error; "" for none expected
  std::size_t requests;
  std::vector<double> pauses;
  bool kept;  // the kept copy is the server's file afterwards
};

TEST_F(UpdateTest, AnswersAndWhatTheyComeTo) {
  const std::string u = "https://ftp.example.org/pub/astorb.dat.gz";
  const std::vector<AnswerRow> rows = {
      {"the file", {}, {}, 0, u + ": downloaded", 1, {}, true},
      {"404", {Status(404)}, {}, 69, u + ": HTTP 404 (no such file on the server)", 1, {}, false},
      {"403 is not retried", {Status(403)}, {}, 69, u + ": HTTP 403", 1, {}, false},
      {"503, then the file", {Status(503)}, {}, 0, "HTTP 503 (the server's trouble, for now); trying again in 0:10", 2, {10}, true},
      {"500 every time, pauses growing", {Status(500), Status(500), Status(500)},
       {"--retries", "2"}, 75, u + ": HTTP 500", 3, {10, 20}, false},
      {"pauses grow to ten minutes", std::vector<Answer>(6, Status(502)),
       {"--retries", "5", "--retry-wait", "100"}, 75, u + ": HTTP 502", 6, {100, 200, 400, 600, 600}, false},
      {"501 is not retried, and waits for the next run", {Status(501)}, {}, 75,
       u + ": HTTP 501 (the server's fault; not tried again before the next run)\n", 1, {}, false},
      {"503 asking for two minutes", {Busy(503, "120")}, {}, 0,
       u + ": HTTP 503 (the server's trouble, for now); trying again in 2:00, as the server asked", 2, {120}, true},
      {"429 asking until a date", {Busy(429, "Wed, 30 Dec 2026 04:00:30 GMT", "Wed, 30 Dec 2026 04:00:00 GMT")},
       {}, 0, u + ": HTTP 429 (the server's trouble, for now); trying again in 0:30, as the server asked", 2, {30}, true},
      {"503 asking for an hour", {Busy(503, "3600")}, {}, 0,
       "trying again in 10:00, the longest wait (the server asked for 1:00:00)", 2, {600}, true},
      {"a date without the answer's own", {Busy(503, "Wed, 30 Dec 2026 04:00:30 GMT")}, {}, 0,
       "(the server's trouble, for now); trying again in 0:10\n", 2, {10}, true},
      {"no connection", {Plain(Kind::kConnectFails), Plain(Kind::kConnectFails)},
       {"--retries", "1", "--retry-wait", "3"}, 75, "Connection refused", 2, {3}, false},
      {"certificate refused, not retried", {Plain(Kind::kCertificate)}, {}, 69, "SSL certificate problem", 1, {}, false},
      {"dropped, then resumed", {Drop(100)}, {}, 0, "resumed", 2, {10}, true},
      {"dropped at once, then whole", {Drop(0)}, {}, 0, "downloaded", 2, {10}, true},
      {"relative redirect", {Redirect("/moved/astorb.dat.gz")}, {}, 0, "", 2, {}, true},
      {"redirect down to http", {Redirect("http://ftp.example.org/a.gz")}, {}, 69,
       "redirected from https down to http (http://ftp.example.org/a.gz), refused", 1, {}, false},
      {"redirect to ftp", {Redirect("ftp://ftp.example.org/a.gz")}, {}, 69,
       "which is not an http or https address", 1, {}, false},
      {"redirect to file", {Redirect("FILE:///etc/passwd")}, {}, 69,
       "which is not an http or https address", 1, {}, false},
      {"six redirects",
       std::vector<Answer>(6, Redirect("/again")), {}, 69,
       u + ": more than 5 redirects", 6, {}, false},
      {"an HTML page", {Plain(Kind::kHtml)}, {}, 69,
       "the answer is not a gzip file; it starts with '<html><body>Please log in</body></html>'", 1, {}, false},
      {"above --max-size", {}, {"--max-size", "100"}, 69, "larger than --max-size (100 bytes)", 1, {}, false},
      {"a megabyte of headers, not retried", {Plain(Kind::kHugeHeaders)}, {}, 69,
       u + ": the answer's header lines pass 64 KiB; refused", 1, {}, false},
      {"a redirect with ESC and BEL", {Redirect("/\x1b]0;owned\x07x\x1b[2J.gz")}, {}, 69,
       u + ": redirected to https://ftp.example.org/\\x1B]0;owned\\x07x\\x1B[2J.gz, which holds a "
           "control byte or a blank", 1, {}, false},
      {"a redirect without a host", {Redirect("https:///x.gz")}, {}, 69,
       u + ": redirected to https:///x.gz, which names no host", 1, {}, false},
      {"a 206 to a request without Range, always",
       {Plain(Kind::kUnaskedRange), Plain(Kind::kUnaskedRange)}, {"--retries", "0"}, 75,
       u + ": HTTP 206 for bytes 0-9/" + std::to_string(server_.file.size()) +
           ", not the range asked for (the whole file)", 2, {}, false},
      {"a 206 to a request without Range, once", {Plain(Kind::kUnaskedRange)}, {}, 0,
       u + ": downloaded", 2, {}, true},
  };
  for (const AnswerRow& row : rows) {
    SCOPED_TRACE(row.what);
    std::filesystem::remove_all(Cache());
    std::filesystem::remove_all(Elm());
    std::filesystem::create_directories(Elm());
    server_.answers = row.answers;
    server_.requests.clear();
    pauses_.clear();
    const Outcome outcome = Run(row.args);
    EXPECT_EQ(outcome.status, row.status) << outcome.err;
    EXPECT_NE(outcome.err.find(row.message), std::string::npos) << outcome.err;
    EXPECT_EQ(outcome.err.find('\x1b'), std::string::npos) << outcome.err;
    EXPECT_EQ(server_.requests.size(), row.requests);
    EXPECT_EQ(pauses_, row.pauses);
    EXPECT_EQ(std::filesystem::exists(Kept()) && ReadBytes(Kept()) == server_.file, row.kept);
    EXPECT_EQ(ElmCount(), row.kept ? 4u : 0u);
    EXPECT_FALSE(std::filesystem::exists(Cache() + "/update.lock"));
    if (row.status == 0) {
      EXPECT_FALSE(std::filesystem::exists(Part()));
    }
  }
}

TEST_F(UpdateTest, RequestsCarryTheValidatorsAndTheRange) {
  server_.answers = {Drop(50)};
  ASSERT_EQ(Run({"--retries", "0"}).status, 75);
  ASSERT_EQ(server_.requests.size(), 1u);
  EXPECT_EQ(server_.requests[0].if_none_match, "");
  EXPECT_FALSE(server_.requests[0].range_from);
  EXPECT_EQ(server_.requests[0].user_agent, "vantrel/test");
  EXPECT_EQ(ReadBytes(Part()), server_.file.substr(0, 50));

  server_.answers.clear();
  ASSERT_EQ(Run({}).status, 0);
  ASSERT_EQ(server_.requests.size(), 2u);
  EXPECT_EQ(server_.requests[1].range_from, 50);
  EXPECT_EQ(server_.requests[1].if_range, "\"e1\"");
  EXPECT_EQ(ReadBytes(Kept()), server_.file);

  const Outcome again = Run({"--json"});
  EXPECT_EQ(again.status, 0);
  ASSERT_EQ(server_.requests.size(), 3u);
  EXPECT_EQ(server_.requests[2].if_none_match, "\"e1\"");
  EXPECT_EQ(server_.requests[2].if_modified_since, "Wed, 30 Dec 2026 04:00:00 GMT");
  EXPECT_FALSE(server_.requests[2].range_from);
  EXPECT_NE(again.out.find("\"download\":{\"url\":\"" + url_ +
                           "\",\"result\":\"not modified\",\"bytes\":0,"),
            std::string::npos)
      << again.out;
  EXPECT_NE(again.out.find("\"last_modified\":\"Wed, 30 Dec 2026 04:00:00 GMT\",\"conversion\":\"not needed\"}"),
            std::string::npos)
      << again.out;
}

// --json tells what this run's server said: after a 404 at another
// address, no date of the copy kept from the first.
TEST_F(UpdateTest, TheJsonDateIsThisRunsServers) {
  ASSERT_EQ(Run({"--quiet"}).status, 0);
  url_ = "https://mirror.example.org/astorb.dat.gz";
  server_.requests.clear();
  server_.answers = {Status(404)};
  const Outcome outcome = Run({"--json"});
  EXPECT_EQ(outcome.status, 69);
  EXPECT_NE(outcome.out.find("\"last_modified\":null,"), std::string::npos) << outcome.out;
  server_.requests.clear();
  server_.answers = {Plain(Kind::kConnectFails)};
  url_ = "https://ftp.example.org/pub/astorb.dat.gz";
  const Outcome failed = Run({"--json", "--retries", "0"});
  EXPECT_EQ(failed.status, 75);
  EXPECT_NE(failed.out.find("\"last_modified\":null,"), std::string::npos) << failed.out;
}

// A part whose file changed on the server: restarted from byte 0, never
// spliced onto the old bytes.
TEST_F(UpdateTest, AChangedFileRestartsThePart) {
  server_.answers = {Drop(60)};
  ASSERT_EQ(Run({"--retries", "0"}).status, 75);
  server_.file = Gzip(SmallDatabase(5));
  server_.etag = "\"e2\"";
  server_.answers.clear();
  const Outcome outcome = Run({"--json"});
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(server_.requests.back().range_from, 60);
  EXPECT_EQ(ReadBytes(Kept()), server_.file);
  EXPECT_NE(outcome.out.find("\"result\":\"downloaded\""), std::string::npos);
  EXPECT_EQ(ElmCount(), 5u);
}

// A part longer than the server's file: 416, then the whole file.
TEST_F(UpdateTest, A416RestartsThePart) {
  const std::int64_t cut = static_cast<std::int64_t>(server_.file.size()) - 5;
  server_.answers = {Drop(cut)};
  ASSERT_EQ(Run({"--retries", "0"}).status, 75);
  server_.file = Gzip(SmallDatabase(1));
  ASSERT_LT(static_cast<std::int64_t>(server_.file.size()), cut);
  server_.answers.clear();
  const Outcome outcome = Run({});
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  ASSERT_EQ(server_.requests.size(), 3u);
  EXPECT_EQ(server_.requests[1].range_from, cut);
  EXPECT_FALSE(server_.requests[2].range_from);
  EXPECT_EQ(ReadBytes(Kept()), server_.file);
}

// A part that holds the whole file (a run stopped before its check): the
// 416 says so, and the part is checked and kept without a byte more.
TEST_F(UpdateTest, AWholePartIsCheckedNotFetchedAgain) {
  server_.answers = {Drop(static_cast<std::int64_t>(server_.file.size()))};
  ASSERT_EQ(Run({"--retries", "0"}).status, 75);
  ASSERT_EQ(ReadBytes(Part()), server_.file);
  server_.answers.clear();
  const Outcome outcome = Run({"--json"});
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  ASSERT_EQ(server_.requests.size(), 2u);
  EXPECT_EQ(server_.requests[1].range_from, static_cast<std::int64_t>(server_.file.size()));
  EXPECT_EQ(ReadBytes(Kept()), server_.file);
  EXPECT_NE(outcome.out.find("\"result\":\"resumed\",\"bytes\":0,"), std::string::npos) << outcome.out;
  EXPECT_EQ(ElmCount(), 4u);
}

// A 206 that is not the rest of the file asked for (another file's bytes
// at the right offset, only a part of the rest) is never appended: the
// part is begun again from byte 0 in the same run.
TEST_F(UpdateTest, A206OfAnythingButTheRestStartsAgainFromByteZero) {
  struct Row {
    const char* what;
    Kind kind;
  };
  const Row rows[] = {{"another file", Kind::kOtherFile206},
                      {"part of the rest", Kind::kShortRange},
                      {"more than the rest", Kind::kLongRest}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    std::filesystem::remove_all(Cache());
    server_.requests.clear();
    server_.answers = {Drop(60), Plain(row.kind)};
    ASSERT_EQ(Run({"--retries", "0"}).status, 75);
    const Outcome outcome = Run({"--json"});
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    ASSERT_EQ(server_.requests.size(), 3u);
    EXPECT_EQ(server_.requests[1].range_from, 60);
    EXPECT_FALSE(server_.requests[2].range_from);
    EXPECT_EQ(ReadBytes(Kept()), server_.file);
    EXPECT_NE(outcome.out.find("\"result\":\"downloaded\",\"bytes\":" +
                               std::to_string(server_.file.size()) + ","),
              std::string::npos)
        << outcome.out;
  }
}

// A 206 that ends cleanly before the end its Content-Range gave is a cut
// transfer: tried again from where it ended.
TEST_F(UpdateTest, A206ThatEndsShortIsResumed) {
  server_.answers = {Drop(60), Plain(Kind::kCutRest)};
  ASSERT_EQ(Run({"--retries", "0"}).status, 75);
  const Outcome outcome = Run({});
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  const std::int64_t size = static_cast<std::int64_t>(server_.file.size());
  EXPECT_NE(outcome.err.find(url_ + ": the answer ended after " + std::to_string(size - 5) + " of " +
                             std::to_string(size) + " bytes; trying again in 0:10"),
            std::string::npos)
      << outcome.err;
  ASSERT_EQ(server_.requests.size(), 3u);
  EXPECT_EQ(server_.requests[2].range_from, size - 5);
  EXPECT_EQ(ReadBytes(Kept()), server_.file);
}

// The server changed its file between two tries of one run: the If-Range
// request comes back 200, and the bytes counted are the new file's alone.
TEST_F(UpdateTest, TheByteCountIsTheNewFilesAfterAnIfRange200) {
  server_.answers = {Drop(100)};
  const std::string newer = Gzip(SmallDatabase(6));
  server_.on_request = [&](std::size_t n) {
    if (n == 2) server_.file = newer, server_.etag = "\"e2\"";
  };
  const Outcome outcome = Run({"--json", "--retry-wait", "0"});
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  ASSERT_EQ(server_.requests.size(), 2u);
  EXPECT_EQ(server_.requests[1].range_from, 100);
  EXPECT_EQ(ReadBytes(Kept()), newer);
  EXPECT_NE(outcome.out.find("\"result\":\"downloaded\",\"bytes\":" + std::to_string(newer.size()) +
                             ","),
            std::string::npos)
      << outcome.out;
}

// A resumed file that fails the check (a server that changed its file but
// not its ETag) is fetched whole once more before it is called damaged.
TEST_F(UpdateTest, AResumedFileThatFailsTheCheckIsFetchedWhole) {
  server_.answers = {Drop(50)};
  ASSERT_EQ(Run({"--retries", "0"}).status, 75);
  server_.file = Gzip(SmallDatabase(6));  // the same ETag
  server_.answers.clear();
  const Outcome outcome = Run({});
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  ASSERT_EQ(server_.requests.size(), 3u);
  EXPECT_EQ(server_.requests[1].range_from, 50);
  EXPECT_FALSE(server_.requests[2].range_from);
  EXPECT_EQ(ReadBytes(Kept()), server_.file);
}

// What stands in place of the part after a cut transfer never receives a
// byte: a hard link to a file elsewhere, a symbolic link and a FIFO are
// removed (names only) and the file comes from byte 0; a folder is left
// alone and named, before the server is asked anything.
TEST_F(UpdateTest, APartThatIsNotOursToWriteIsNeverWritten) {
  const std::string victim = dir_ / "victim.txt";
  const std::string mine = "somebody else's file, 44 bytes long .......\n";
  struct Row {
    const char* what;
    std::function<void()> swap;
  };
  const std::vector<Row> rows = {
      {"hard link", [&] { std::filesystem::create_hard_link(victim, Part()); }},
      {"symbolic link", [&] { std::filesystem::create_symlink(victim, Part()); }},
      {"FIFO", [&] { ASSERT_EQ(mkfifo(Part().c_str(), 0644), 0); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    std::filesystem::remove_all(Cache());
    WriteBytes(victim, mine);
    server_.requests.clear();
    server_.answers = {Drop(60)};
    ASSERT_EQ(Run({"--retries", "0"}).status, 75);
    std::filesystem::remove(Part());
    row.swap();
    server_.answers.clear();
    const Outcome outcome = Run({});
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(ReadBytes(victim), mine);
    EXPECT_EQ(ReadBytes(Kept()), server_.file);
    ASSERT_EQ(server_.requests.size(), 2u);
    EXPECT_FALSE(server_.requests[1].range_from);
  }

  // Swapped for a hard link after the part was looked at, before its
  // first byte came.
  std::filesystem::remove_all(Cache());
  WriteBytes(victim, mine);
  server_.requests.clear();
  server_.answers = {Drop(60)};
  ASSERT_EQ(Run({"--retries", "0"}).status, 75);
  server_.answers.clear();
  server_.on_request = [&](std::size_t n) {
    if (n != 2) return;
    std::filesystem::remove(Part());
    std::filesystem::create_hard_link(victim, Part());
  };
  Outcome outcome = Run({});
  server_.on_request = nullptr;
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(ReadBytes(victim), mine);
  EXPECT_EQ(ReadBytes(Kept()), server_.file);

  std::filesystem::remove_all(Cache());
  server_.requests.clear();
  server_.answers = {Drop(60)};
  ASSERT_EQ(Run({"--retries", "0"}).status, 75);
  std::filesystem::remove(Part());
  std::filesystem::create_directory(Part());
  WriteBytes(Part() + "/note", "mine");
  server_.answers.clear();
  outcome = Run({});
  EXPECT_EQ(outcome.status, 73);
  EXPECT_EQ(outcome.err, "vantrel: " + Part() +
                             ": is a folder, not a download of ours; remove it to download again\n");
  EXPECT_EQ(ReadBytes(Part() + "/note"), "mine");
  EXPECT_EQ(server_.requests.size(), 1u);
}

// Header bytes never reach the terminal raw, and a validator that holds
// a control byte is neither kept nor sent back: the next request asks
// without it.
TEST_F(UpdateTest, ValidatorsWithControlBytesAreNeitherKeptNorSent) {
  server_.etag = "\"a\rInjected: yes\"";
  ASSERT_EQ(Run({}).status, 0);
  Outcome outcome = Run({"--json"});
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  ASSERT_EQ(server_.requests.size(), 2u);
  EXPECT_EQ(server_.requests[1].if_none_match, "");
  EXPECT_EQ(server_.requests[1].if_modified_since, server_.last_modified);
  EXPECT_NE(outcome.out.find("\"result\":\"not modified\""), std::string::npos) << outcome.out;

  std::filesystem::remove_all(Cache());
  server_.requests.clear();
  server_.etag = "";
  server_.last_modified = "Wed, 30 Dec 2026 04:00:00 GMT\x1b[2J\a";
  outcome = Run({"--json"});
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  outcome = Run({"--json"});
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  ASSERT_EQ(server_.requests.size(), 2u);
  EXPECT_EQ(server_.requests[1].if_modified_since, "");
  EXPECT_EQ(outcome.err.find('\x1b'), std::string::npos) << outcome.err;
  EXPECT_EQ(outcome.out.find("\\u001b"), std::string::npos) << outcome.out;
  EXPECT_NE(outcome.out.find("\"result\":\"downloaded\""), std::string::npos) << outcome.out;

  // A state written before validators were checked: not sent either.
  server_.etag = "\"e1\"";
  server_.last_modified = "Wed, 30 Dec 2026 04:00:00 GMT";
  ASSERT_EQ(Run({"--quiet"}).status, 0);
  std::string state = ReadBytes(Cache() + "/astorb.state");
  state.replace(state.find("etag \"e1\""), 9, "etag \"e1\rInjected: yes\"");
  WriteBytes(Cache() + "/astorb.state", state);
  ASSERT_EQ(Run({"--quiet"}).status, 0);
  EXPECT_EQ(server_.requests.back().if_none_match, "");
}

// A redirect's Location with ESC and BEL: shown escaped, on standard
// error and in --json alike.
TEST_F(UpdateTest, ServerBytesInMessagesAreEscaped) {
  server_.answers = {Redirect("ftp://a\x1b]0;owned\a/x.gz")};
  const Outcome outcome = Run({"--json"});
  EXPECT_EQ(outcome.status, 69);
  EXPECT_EQ(outcome.err, "vantrel: " + url_ +
                             ": redirected to ftp://a\\x1B]0;owned\\x07/x.gz, which is not an "
                             "http or https address\n");
  EXPECT_NE(outcome.out.find("\"error\":\"" + url_ +
                             ": redirected to ftp://a\\\\x1B]0;owned\\\\x07/x.gz, which"),
            std::string::npos)
      << outcome.out;
}

// --max-time bounds the whole download: a body that comes just fast
// enough never to stall ends at it, and no retry starts that could not
// end within it; each try is told the time left.
TEST_F(UpdateTest, MaxTimeBoundsEveryTryAndPause) {
  server_.answers = {Plain(Kind::kTrickle)};
  Outcome outcome = Run({"--max-time", "5"});
  EXPECT_EQ(outcome.status, 75);
  EXPECT_EQ(outcome.err, "vantrel: " + url_ + ": not done within --max-time (5 seconds); " +
                             Part() + " keeps what came for the next run\n");
  ASSERT_EQ(server_.requests.size(), 1u);
  EXPECT_EQ(server_.requests[0].max_seconds, 5);
  EXPECT_GT(ReadBytes(Part()).size(), 0u);
  EXPECT_FALSE(std::filesystem::exists(Kept()));

  std::filesystem::remove_all(Cache());
  server_.requests.clear();
  server_.answers = {Status(503), Status(503), Status(503)};
  outcome = Run({"--max-time", "25", "--quiet"});
  EXPECT_EQ(outcome.status, 75);
  EXPECT_EQ(outcome.err, "vantrel: " + url_ +
                             ": HTTP 503 (the server's trouble, for now); no time left for "
                             "another try within --max-time (25 seconds)\n");
  EXPECT_EQ(pauses_, std::vector<double>{10});
  ASSERT_EQ(server_.requests.size(), 2u);
  EXPECT_EQ(server_.requests[1].max_seconds, 15);
}

TEST_F(UpdateTest, TheCacheFolderAndTheCaFileAreNamedWhenUnfit) {
  WriteBytes(Cache(), "a file, not a folder");
  Outcome outcome = Run({});
  EXPECT_EQ(outcome.status, 73);
  EXPECT_EQ(outcome.err, "vantrel: " + Cache() + ": is not a folder, so it cannot be the cache folder\n");
  std::filesystem::remove(Cache());

  const std::string missing = dir_ / "none.pem";
  outcome = Run({"--ca-file", missing});
  EXPECT_EQ(outcome.status, 66);
  EXPECT_EQ(outcome.err, "vantrel: " + missing + ": cannot read the --ca-file: No such file or directory\n");
  EXPECT_TRUE(server_.requests.empty());
  EXPECT_FALSE(std::filesystem::exists(Cache()));
}

TEST_F(UpdateTest, ADamagedFileNeverReplacesTheKeptCopy) {
  ASSERT_EQ(Run({}).status, 0);
  const std::string kept = ReadBytes(Kept());
  const std::string good = Gzip(SmallDatabase(6));
  struct Row {
    const char* what;
    std::string file;
    std::string message;
  };
  std::string flipped = good;
  flipped[flipped.size() / 2] = static_cast<char>(flipped[flipped.size() / 2] ^ 0x55);
  std::string bad_line = SmallDatabase(3);
  bad_line.insert(300, "x");  // the second line one character too long
  const std::vector<Row> rows = {
      {"cut short", good.substr(0, good.size() - 20), "the downloaded file is damaged: "},
      {"a flipped byte", flipped, "the downloaded file is damaged: "},
      {"a line out of its columns", Gzip(bad_line), "the downloaded file is damaged: record 2"},
  };
  int n = 3;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    server_.file = row.file;
    server_.etag = "\"bad" + std::to_string(++n) + "\"";
    const Outcome outcome = Run({});
    EXPECT_EQ(outcome.status, 69);
    EXPECT_NE(outcome.err.find(row.message), std::string::npos) << outcome.err;
    EXPECT_NE(outcome.err.find("; the kept copy is unchanged"), std::string::npos) << outcome.err;
    EXPECT_EQ(ReadBytes(Kept()), kept);
    EXPECT_FALSE(std::filesystem::exists(Part()));
  }
}

// Answered 304, the kept copy is converted again unless the folder holds
// it still: the same folder, unchanged, with the same shape of files.
// Each row runs after the rows above it.
TEST_F(UpdateTest, NotModifiedConvertsOnlyWhereTheConversionNoLongerHolds) {
  hooked_clock_.sleeps_for_real = true;
  ASSERT_EQ(Run({"--quiet"}).status, 0);
  const std::string elm = Elm();
  struct Row {
    const char* what;
    std::function<void()> change;
    std::vector<std::string> args;
    bool converts;
    std::string message;  // after "not modified"
  };
  const auto nothing = [] {};
  const std::vector<Row> rows = {
      {"untouched", nothing, {}, false, " holds it already, unchanged since it was converted (--force converts again)"},
      {"the folder removed", [&] { std::filesystem::remove_all(elm); }, {"--mkdir"}, true,
       "; converting the kept copy: " + elm + " does not exist"},
      {"made again by --mkdir, then untouched", nothing, {}, false, " holds it already"},
      {"the folder emptied, made anew", [&] { std::filesystem::remove_all(elm); std::filesystem::create_directory(elm); },
       // A new inode, or the old one again: "not converted" or "changed".
       {}, true, "; converting the kept copy: " + elm + " "},
      {"a file removed", [&] { std::filesystem::remove(std::filesystem::directory_iterator(elm)->path()); }, {}, true,
       "; converting the kept copy: " + elm + " changed since it was converted"},
      {"a file made", [&] { WriteBytes(elm + "/notes.txt", "mine"); }, {}, true,
       "; converting the kept copy: " + elm + " changed since it was converted"},
      {"--force", nothing, {"--force"}, true, "; converting the kept copy: --force"},
      {"--numbered-only", nothing, {"--numbered-only"}, true,
       "; converting the kept copy: the options that shape the files changed (then: none; now: "
       "--numbered-only)"},
      {"--numbered-only again", nothing, {"--numbered-only"}, false, " holds it already"},
      {"a comma for the decimal point", [&] { country_.decimal_separator = ','; }, {"--numbered-only"},
       true, "; converting the kept copy: the decimal separator changed ('.' then, ',' now)"},
      {"the comma again", nothing, {"--numbered-only"}, false, " holds it already"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    row.change();
    std::vector<std::string> args = row.args;
    args.push_back("--json");
    const Outcome outcome = Run(args);
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_NE(outcome.err.find(url_ + ": not modified" + (row.converts ? "" : " since ")),
              std::string::npos)
        << outcome.err;
    EXPECT_NE(outcome.err.find(row.message), std::string::npos) << outcome.err;
    EXPECT_NE(outcome.out.find(row.converts ? "\"conversion\":\"ran\"" : "\"conversion\":\"not needed\""),
              std::string::npos)
        << outcome.out;
  }
  EXPECT_EQ(ElmCount(), 5u);  // 4 files and the notes
  std::size_t records = 0;
  const std::string state = ReadBytes(Cache() + "/astorb.state");
  for (std::size_t at = 0; (at = state.find("\nconverted ", at)) != std::string::npos; ++at) ++records;
  EXPECT_EQ(records, 1u) << state;
}

// A folder changed after the run's last file, while its time is being
// settled: not recorded, so the next update converts again.
TEST_F(UpdateTest, AFolderChangedWhileItsTimeSettlesIsNotRecorded) {
  hooked_clock_.at_next_sleep = [this] { WriteBytes(Elm() + "/notes.txt", "mine"); };
  ASSERT_EQ(Run({"--quiet"}).status, 0);
  EXPECT_FALSE(hooked_clock_.at_next_sleep);
  const Outcome again = Run({});
  EXPECT_NE(again.err.find(Elm() + " was not converted from it yet"), std::string::npos) << again.err;
  EXPECT_NE(Run({}).err.find("holds it already"), std::string::npos);
}

TEST_F(UpdateTest, AFailedConversionIsRedoneNextTime) {
  // The ELM folder cannot take files: the conversion fails after the download.
  faulty_.FailNth(FsCall::kCreateNew, 5, ENOSPC);
  Outcome outcome = Run({});
  ASSERT_EQ(outcome.status, 74) << outcome.err;
  faulty_.ClearFaults();
  outcome = Run({"--quiet"});
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(ElmCount(), 4u);
  EXPECT_EQ(server_.requests.back().if_none_match, "\"e1\"");  // and was answered 304
}

TEST_F(UpdateTest, AFullDiskLeavesTheKeptCopy) {
  ASSERT_EQ(Run({}).status, 0);
  const std::string kept = ReadBytes(Kept());
  server_.file = Gzip(SmallDatabase(7));
  server_.etag = "\"e2\"";
  faulty_.FailNth(FsCall::kWriteAt, 2, ENOSPC);
  const Outcome outcome = Run({});
  EXPECT_EQ(outcome.status, 74);
  EXPECT_EQ(outcome.err, "vantrel: " + Part() + ": Disk full (error 61) while downloading " + url_ +
                             "; the kept copy is unchanged\n");
  EXPECT_EQ(ReadBytes(Kept()), kept);
}

TEST_F(UpdateTest, AnotherUpdateHoldsTheLock) {
  std::filesystem::create_directories(Cache());
  UpdateLock other;
  ASSERT_EQ(other.TryTake(Cache() + "/update.lock", 4242).result, LockTry::Result::kTaken);
  const Outcome outcome = Run({});
  EXPECT_EQ(outcome.status, 75);
  EXPECT_EQ(outcome.err, "vantrel: another update is running (process 4242, " + Cache() +
                             "/update.lock); try again later\n");
  EXPECT_TRUE(server_.requests.empty());
  EXPECT_EQ(ReadBytes(Cache() + "/update.lock"), "4242\n");  // still the other's
  // Let go, whatever its file says: taken.
  other.Release();
  WriteBytes(Cache() + "/update.lock", "4242\n");
  EXPECT_EQ(Run({}).status, 0);
  EXPECT_FALSE(std::filesystem::exists(Cache() + "/update.lock"));
}

// The conversion's guards hold for an update as for a convert: a copy of
// more records than --max-records is refused before anything is written
// (65), and so is an ELM folder another run is writing (75, naming it);
// the folder's lock is let go once the update has recorded its run.
TEST_F(UpdateTest, TheConversionsGuardsHoldForAnUpdate) {
  Outcome outcome = Run({"--max-records", "3"});
  EXPECT_EQ(outcome.status, 65);
  EXPECT_NE(outcome.err.find(Kept() + ": 4 records, more than --max-records allows (3)"),
            std::string::npos)
      << outcome.err;
  EXPECT_EQ(ElmCount(), 0u);
  FolderLock other;
  ProcessNumber holder = 0;
  ASSERT_EQ(other.TryTake(host_, Elm(), holder), 0);
  outcome = Run({});
  EXPECT_EQ(outcome.status, 75);
  EXPECT_NE(outcome.err.find("vantrel: " + Elm() + ": another run is writing this folder (process " +
                             std::to_string(host_.ProcessId()) + "); try again later"),
            std::string::npos)
      << outcome.err;
  EXPECT_EQ(ElmCount(), 0u);
  other.Release();
  outcome = Run({"--quiet"});
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(ElmCount(), 4u);
  EXPECT_EQ(other.TryTake(host_, Elm(), holder), 0);
}

// A server that raises SIGTERM once 30 bytes of the body have come.
class SignallingServer final : public HttpClient {
 public:
  explicit SignallingServer(FakeServer& inner) : inner_(inner) {}
  HttpResult Get(const HttpRequest& request, HttpBody& body) override {
    struct Wrapped final : HttpBody {
      explicit Wrapped(HttpBody& b) : inner(b) {}
      bool Start(const HttpHead& head) override { return inner.Start(head); }
      bool Take(const char* bytes, std::size_t size) override {
        if ((taken += size) > 30) SimulateTerminationSignal(15);
        return inner.Take(bytes, size);
      }
      bool Continue(std::int64_t r, std::optional<std::int64_t> t) override {
        return inner.Continue(r, t);
      }
      HttpBody& inner;
      std::size_t taken = 0;
    } wrapped(body);
    return inner_.Get(request, wrapped);
  }

 private:
  FakeServer& inner_;
};

TEST_F(UpdateTest, ASignalDuringTheTransferKeepsThePart) {
  SignallingServer signalling(server_);
  http_ = &signalling;
  const Outcome outcome = Run({});
  EXPECT_EQ(outcome.status, 143);
  EXPECT_EQ(outcome.err, "vantrel: " + url_ + ": stopped by signal 15; " + Part() +
                             " keeps what came for the next run\n");
  // Five pieces of 7 bytes came before the transfer was stopped.
  EXPECT_EQ(ReadBytes(Part()), server_.file.substr(0, 35));
  EXPECT_FALSE(std::filesystem::exists(Kept()));
  EXPECT_FALSE(std::filesystem::exists(Cache() + "/update.lock"));
  SimulateTerminationSignal(0);
  http_ = &server_;
  ASSERT_EQ(Run({"--quiet"}).status, 0);
  EXPECT_EQ(server_.requests.back().range_from, 35);
  EXPECT_EQ(ReadBytes(Kept()), server_.file);
}

// On a terminal the download draws one line in place, then wipes it; with
// --quiet, or --progress=never, nothing.
TEST_F(UpdateTest, ProgressOnATerminalOnly) {
  smart_ = true;
  struct Row {
    std::vector<std::string> args;
    bool drawn;
  };
  const std::vector<Row> rows = {
      {{"--force"}, true}, {{"--force", "--quiet"}, false}, {{"--force", "--progress=never"}, false}};
  const std::string total = " of " + [this] {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f kB", static_cast<double>(server_.file.size()) / 1e3);
    return std::string(text);
  }();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.args.back());
    std::filesystem::remove_all(Cache());
    const Outcome outcome = Run(row.args);
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    const std::size_t drawn = outcome.err.find("\rvantrel: ");
    EXPECT_EQ(drawn != std::string::npos, row.drawn) << outcome.err;
    if (row.drawn) {
      EXPECT_NE(outcome.err.find(total, drawn), std::string::npos) << outcome.err;
      EXPECT_NE(outcome.err.find("\r\x1b[K"), std::string::npos) << outcome.err;
    }
  }
}

}  // namespace
