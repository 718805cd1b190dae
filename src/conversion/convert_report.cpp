// The convert run's texts: summary, JSON, rejects lines, progress.
#include "conversion/convert_report.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <system_error>

#include "conversion/run_figures.h"
#include "textconv/text_ops.h"

namespace {

// Turns a run's ConvertSummary into text for people and for programs, and formats the lines that
// come while the run goes. SummaryLine and SummaryJson take their rate from FilesPerSecond; the
// line cuts long lists to the limits below, while the JSON gives the lists as the summary holds
// them. RejectLine builds what RejectsFile writes. ProgressPrinter keeps state between calls: when
// it last drew, and whether a line of its own still stands for Clear to wipe.
constexpr std::size_t kLeftAloneShown = 5;
constexpr std::size_t kSharedFilesShown = 3;
constexpr std::size_t kSharedRecordsShown = 3;

// `format` must hold exactly one conversion, for a double. Text beyond 63 characters is cut; the
// largest float under "%.0f" has 39 digits and fits.
std::string Format(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

std::string SignalName(int signal_number) {
  switch (signal_number) {
    case 1: return "SIGHUP";
    case 2: return "SIGINT";
    case 15: return "SIGTERM";
    default: return "signal " + std::to_string(signal_number);
  }
}

// The length of the UTF-8 sequence at `text[i]`, or 0 when it is not one
// (a stray continuation byte, an overlong or cut sequence, a surrogate).
std::size_t Utf8Length(std::string_view text, std::size_t i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i);
  std::size_t length = 0;
  std::uint32_t code = 0;
  // 0xC0 and 0xC1 could only begin overlong forms, so they are left out here and the two-byte case
  // needs no check of its code below.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, code = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, code = lead & 0x0Fu;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, code = lead & 0x07u;
  } else {
    return 0;
  }
  // Checked before the loop reads on, so that a sequence cut off by the end of the text is never
  // read past it.
  if (i + length > text.size()) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0u) != 0x80u) return 0;
    // Each continuation byte adds six bits: E2 82 AC starts as 0x2, becomes 0x82, then 0x20AC.
    code = (code << 6) | (byte(i + k) & 0x3Fu);
  }
  // Well-formed bytes can still spell a forbidden code: E0 80 80 gives 0 (overlong), ED A0 80
  // gives 0xD800 (a surrogate), F4 90 80 80 gives 0x110000 (beyond Unicode).
  if ((length == 3 && code < 0x800) || (length == 4 && (code < 0x10000 || code > 0x10FFFF)) ||
      (code >= 0xD800 && code <= 0xDFFF)) {
    return 0;
  }
  return length;
}

// Whether `seconds` of work are enough for a rate and a time left.
bool LongEnoughForARate(double seconds) {
  return seconds >= static_cast<double>(kMicrosecondsBeforeRate) / 1e6;
}

// "; 2 records wrote a file another record of this run wrote: 5.elm
// (records 5, 2005)"; "" when no file was shared.
std::string SharedFilesText(const ConvertSummary& summary) {
  if (summary.shared_file_count == 0) return "";
  std::string text = "; " + std::to_string(summary.shared_records) +
                     (summary.dry_run ? " records name a file another record of this run names: "
                                      : " records wrote a file another record of this run wrote: ");
  const std::size_t shown = std::min(summary.shared_files.size(), kSharedFilesShown);
  for (std::size_t i = 0; i < shown; ++i) {
    const SharedFileNote& file = summary.shared_files[i];
    if (i > 0) text += ", ";
    text += file.file + " (records ";
    const std::size_t records = std::min(file.records.size(), kSharedRecordsShown);
    for (std::size_t k = 0; k < records; ++k) {
      if (k > 0) text += ", ";
      text += std::to_string(file.records[k]);
    }
    // Counted from the file's total, not from the list: a record_count of 5 with three records
    // shown ends in "and 2 more".
    if (file.record_count > records) {
      text += " and " + std::to_string(file.record_count - records) + " more";
    }
    text += ")";
  }
  if (summary.shared_file_count > shown) {
    const std::uint64_t more = summary.shared_file_count - shown;
    text += " and " + std::to_string(more) + (more == 1 ? " more file" : " more files");
  }
  return text;
}

}  // namespace

double FilesPerSecond(const ConvertSummary& summary) {
  // Written as a negation so that NaN is caught along with zero and negative times; the rate is
  // then 0 and nothing is divided.
  if (!(summary.elapsed_seconds > 0)) return 0;
  // Files gone through: an unchanged one is as much the run's work.
  const double files = static_cast<double>(
      summary.dry_run || summary.changed_only ? summary.converted : summary.written);
  return files / summary.elapsed_seconds;
}

std::string SummaryLine(const ConvertSummary& summary) {
  std::string line = "vantrel: ";
  const std::string unchanged =
      summary.changed_only ? std::to_string(summary.unchanged) + " unchanged, " : "";
  if (summary.dry_run) {
    line += "dry run: " + std::to_string(summary.converted) + " converted, ";
    if (summary.changed_only) {
      // `converted` includes the unchanged files: 100 converted with 60 unchanged reads "40 would
      // change, 60 unchanged".
      line += std::to_string(summary.converted - summary.unchanged) + " would change, " +
              unchanged;
    }
    line += "nothing written, ";
  } else {
    line += std::to_string(summary.written) + " written, " + unchanged;
  }
  line += std::to_string(summary.filtered) + " skipped by filter, " +
          std::to_string(summary.rejected) + " rejected, " + std::to_string(summary.pruned) +
          (summary.dry_run ? " to prune; " : " pruned; ") + std::to_string(summary.records) +
          (summary.records == 1 ? " record in " : " records in ") +
          PointText(summary.elapsed_seconds, 1) + " s";
  // Only this line holds the rate back after a short run; the JSON gives it for whatever time
  // passed.
  if (LongEnoughForARate(summary.elapsed_seconds)) {
    line += " (" + Format("%.0f", FilesPerSecond(summary)) + " files/s)";
  }
  // Several workers stopped where each stood: what is certainly done.
  if (summary.out_of_order) {
    // An empty done_to means that not even the first stretch of records is complete, so the files
    // counted next are called "out of order" instead of "after it".
    line += summary.done_to ? "; done to record " + std::to_string(*summary.done_to)
                            : std::string("; nothing done in record order");
    if (summary.written_after > 0) {
      line += ", and " + std::to_string(summary.written_after) +
              (summary.written_after == 1 ? " file" : " files") +
              (summary.done_to ? " written after it" : " written out of order");
    }
  }
  line += SharedFilesText(summary);
  if (summary.signal != 0) line += "; interrupted by " + SignalName(summary.signal);
  if (!summary.error.empty()) line += "; stopped by the error above";
  if (!summary.prune_note.empty()) line += "; not pruned: " + summary.prune_note;
  if (summary.left_alone_count > 0) {
    line += "; left alone: ";
    for (std::size_t i = 0; i < summary.left_alone.size() && i < kLeftAloneShown; ++i) {
      if (i > 0) line += ", ";
      line += summary.left_alone[i];
    }
    const std::uint64_t shown = std::min<std::uint64_t>(summary.left_alone.size(), kLeftAloneShown);
    // PruneElmFolder keeps at most 100 entries but counts them all: with 250 left alone, five are
    // named here and "and 245 more" follows.
    if (summary.left_alone_count > shown) {
      line += " and " + std::to_string(summary.left_alone_count - shown) + " more";
    }
  }
  // One line whatever the names hold.
  for (char& c : line) {
    // Runs before the closing line end is added, which it would otherwise turn into a blank.
    if (c == '\n' || c == '\r') c = ' ';
  }
  return line + "\n";
}

// Names every entry, without the caps of the summary line; an empty list still yields the opening
// words.
std::string NotFoundLine(const ConvertSummary& summary) {
  std::string line = "vantrel: no record matched: ";
  for (std::size_t i = 0; i < summary.not_found.size(); ++i) {
    if (i > 0) line += ", ";
    line += summary.not_found[i];
  }
  // A name from a file is text from outside: one line whatever it holds.
  for (char& c : line) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  return line + "\n";
}

// JSON has no NaN or infinity, so 0 stands in for them and the document stays readable.
std::string JsonNumber(double value, int decimals) {
  if (!std::isfinite(value)) return "0";
  return PointText(value, decimals);
}

std::string JsonString(std::string_view text) {
  std::string out = "\"";
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    // Room for the longest escape: a backslash, "u", four hex digits and the closing NUL make 7.
    char escape[8];
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c < 0x20 || c == 0x7F) {
      std::snprintf(escape, sizeof escape, "\\u%04x", c);
      out += escape;
    } else if (c >= 0x80) {
      // A host file name need not be UTF-8; JSON text must be.
      const std::size_t length = Utf8Length(text, i);
      if (length == 0) {
        std::snprintf(escape, sizeof escape, "\\u%04x", c);
        out += escape;
        ++i;
        continue;
      }
      out.append(text.substr(i, length));
      i += length;
      // `i` already stands behind the whole sequence; the common step at the loop's end would skip
      // a character.
      continue;
    } else {
      out += static_cast<char>(c);
    }
    ++i;
  }
  return out + "\"";
}

// Empty means there is nothing to tell, which readers get as null and not as "".
std::string JsonTextOrNull(std::string_view text) {
  return text.empty() ? std::string("null") : JsonString(text);
}

namespace {

std::string JsonStrings(const std::vector<std::string>& texts) {
  std::string array = "[";
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (i > 0) array += ",";
    array += JsonString(texts[i]);
  }
  return array + "]";
}

// [{"file":"5.elm","records":[5,2005],"record_count":2}, ...]
std::string SharedFilesJson(const std::vector<SharedFileNote>& files) {
  std::string array = "[";
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (i > 0) array += ",";
    array += "{\"file\":" + JsonString(files[i].file) + ",\"records\":[";
    for (std::size_t k = 0; k < files[i].records.size(); ++k) {
      if (k > 0) array += ",";
      array += std::to_string(files[i].records[k]);
    }
    // The total stands beside the list because the list may hold fewer records than wrote the
    // file.
    array += "],\"record_count\":" + std::to_string(files[i].record_count) + "}";
  }
  return array + "]";
}

}  // namespace

std::string SummaryJson(const ConvertSummary& summary) {
  return "{" + SummaryJsonMembers(summary) + "}\n";
}

// Bare members without braces, so they can also stand inside a larger object. Every key is present
// in every run; what does not apply is null, 0, false or an empty list. done_to_record stays null
// unless the run ended out of order, even when done_to is set.
std::string SummaryJsonMembers(const ConvertSummary& summary) {
  const std::string left = JsonStrings(summary.left_alone);
  return "\"status\":" + std::to_string(summary.status) +
         ",\"records\":" + std::to_string(summary.records) +
         ",\"converted\":" + std::to_string(summary.converted) +
         ",\"written\":" + std::to_string(summary.written) +
         ",\"skipped_by_filter\":" + std::to_string(summary.filtered) +
         ",\"rejected\":" + std::to_string(summary.rejected) +
         ",\"pruned\":" + std::to_string(summary.pruned) + ",\"left_alone\":" + left +
         ",\"left_alone_count\":" + std::to_string(summary.left_alone_count) +
         ",\"prune_note\":" + JsonTextOrNull(summary.prune_note) +
         ",\"elapsed_seconds\":" + JsonNumber(summary.elapsed_seconds, 3) +
         ",\"files_per_second\":" + JsonNumber(FilesPerSecond(summary), 1) +
         ",\"dry_run\":" + (summary.dry_run ? "true" : "false") +
         ",\"interrupted\":" + (summary.signal != 0 ? "true" : "false") +
         ",\"signal\":" + (summary.signal != 0 ? JsonString(SignalName(summary.signal)) : "null") +
         ",\"error\":" + JsonTextOrNull(summary.error) +
         ",\"unchanged\":" + std::to_string(summary.unchanged) + ",\"done_to_record\":" +
         (summary.out_of_order && summary.done_to ? std::to_string(*summary.done_to) : "null") +
         ",\"written_after\":" + std::to_string(summary.written_after) +
         ",\"shared_files\":" + SharedFilesJson(summary.shared_files) +
         ",\"shared_file_count\":" + std::to_string(summary.shared_file_count) +
         ",\"shared_records\":" + std::to_string(summary.shared_records) +
         ",\"not_found\":" + JsonStrings(summary.not_found);
}

// Four fields parted by tabs: record number, asteroid number, reason, raw bytes. NULs at the end
// of the raw bytes are dropped, those further in are kept.
std::string RejectLine(std::uint64_t record_number, std::optional<float> asteroid_number,
                       std::string_view reason, std::string_view raw) {
  while (!raw.empty() && raw.back() == '\0') raw.remove_suffix(1);
  std::string line = std::to_string(record_number) + "\t";
  // Without a number the field stays empty but its tabs remain, so the reason is still the third
  // field.
  if (asteroid_number) line += Format("%.0f", *asteroid_number);
  line += "\t";
  // A tab in the reason would add a field and a line end would split the record's line.
  for (char c : reason) line += (c == '\t' || c == '\n') ? ' ' : c;
  line += "\t";
  // The bytes go in unchanged and last, where a tab among them cannot shift the other fields.
  line.append(raw);
  return line + "\n";
}

ProgressPrinter::ProgressPrinter(Sink sink, bool smart, int width, double period)
    : sink_(std::move(sink)), smart_(smart), width_(width), period_(period) {}

// `make` is called only when a line is due, so frequent calls cost no formatting in between.
void ProgressPrinter::Update(double now, const std::function<std::string()>& make) {
  // The first call draws at once. With a period of 0.5, a line drawn at 10.0 holds back a call at
  // 10.3 and lets one at 10.5 through. `now` and the period must share a unit.
  if (last_ && now - *last_ < period_) return;
  last_ = now;
  std::string text = "vantrel: " + make();
  if (smart_) {
    // One column short of the width: a line that fills the last column
    // leaves some terminals waiting to wrap, and the next \r then lands on
    // the row below.
    const std::size_t room = width_ > 1 ? static_cast<std::size_t>(width_ - 1) : 1;
    if (text.size() > room) text = ElideMiddle(text, room);
    // \r returns to the start of the row and the escape erases what is right of the text, so a
    // shorter line leaves no rest of a longer one.
    sink_("\r" + text + "\x1b[K");
  } else {
    sink_(text + "\n");
  }
  drawn_ = true;
}

// Plain lines stay, since each ended its own row. A second call sends nothing, and last_ is kept,
// so the next Update still waits out the period.
void ProgressPrinter::Clear() {
  if (smart_ && drawn_) sink_("\r\x1b[K");
  drawn_ = false;
}

