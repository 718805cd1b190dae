// The convert run's texts: the summary line and its JSON object, the
// rejects file's lines, the progress text and how it is drawn.
#include "conversion/convert_report.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Compares the exact texts a convert run prints with texts written out by hand. Most summaries
// start as a copy of one finished run, change a few fields and go to the line or JSON formatter,
// so changing that base run changes many expected strings. The string and reject-line tests pass
// values straight to their formatters. The progress tests collect output in a string through a
// sink and pass the time in as a number, so they wait on no real clock.
ConvertSummary Finished() {
  ConvertSummary summary;
  // The counts add up: 1000 converted, 3 filtered and 1 rejected make 1004 records. Over 2.5
  // seconds, 1000 converted files give the 400 files/s expected below.
  summary.records = 1004;
  summary.converted = 1000;
  summary.written = 1000;
  summary.filtered = 3;
  summary.rejected = 1;
  summary.pruned = 2;
  summary.elapsed_seconds = 2.5;
  return summary;
}

TEST(SummaryLine, CountsTimeRateAndHowTheRunEnded) {
  struct Row {
    const char* what;
    ConvertSummary summary;
    std::string line;
  };
  std::vector<Row> rows;
  rows.push_back({"finished", Finished(),
                  "vantrel: 1000 written, 3 skipped by filter, 1 rejected, 2 pruned; 1004 "
                  "records in 2.5 s (400 files/s)\n"});
  // The rate comes from the converted count, not the written one: with nothing written it is still
  // 1000 / 2.5 = 400. The pruned count stays 2 but reads as work still to do.
  ConvertSummary dry = Finished();
  dry.dry_run = true;
  dry.written = 0;
  rows.push_back({"dry run", dry,
                  "vantrel: dry run: 1000 converted, nothing written, 3 skipped by filter, 1 "
                  "rejected, 2 to prune; 1004 records in 2.5 s (400 files/s)\n"});
  // The signal number is printed by name, 15 as SIGTERM, and the prune note follows it as the last
  // clause.
  ConvertSummary signalled = Finished();
  signalled.signal = 15;
  signalled.prune_note = "the run was interrupted";
  signalled.pruned = 0;
  rows.push_back({"interrupted", signalled,
                  "vantrel: 1000 written, 3 skipped by filter, 1 rejected, 0 pruned; 1004 "
                  "records in 2.5 s (400 files/s); interrupted by SIGTERM; not pruned: the "
                  "run was interrupted\n"});
  // All counts keep their defaults here. The line only points to the error above and does not
  // repeat its text, and no time means no rate.
  ConvertSummary stopped;
  stopped.error = "record 7: semimajor axis is 0";
  rows.push_back({"stopped, nothing timed", stopped,
                  "vantrel: 0 written, 0 skipped by filter, 0 rejected, 0 pruned; 0 records in "
                  "0.0 s; stopped by the error above\n"});
  // Less than a second is too short to give a rate.
  ConvertSummary tiny;
  // A count of one takes the singular "record". The time rounds to 0.0 s, and a rate from it would
  // claim about 3077 files/s for a single file.
  tiny.records = tiny.converted = tiny.written = 1;
  tiny.elapsed_seconds = 0.000325;
  rows.push_back({"one file at once", tiny,
                  "vantrel: 1 written, 0 skipped by filter, 0 rejected, 0 pruned; 1 record in "
                  "0.0 s\n"});
  // The limit for a rate is tested on the unrounded time: 0.999 prints as 1.0 s yet gives no rate.
  ConvertSummary short_run = Finished();
  short_run.elapsed_seconds = 0.999;
  rows.push_back({"just short of a second", short_run,
                  "vantrel: 1000 written, 3 skipped by filter, 1 rejected, 2 pruned; 1004 "
                  "records in 1.0 s\n"});
  // Exactly one second is enough for a rate, so this line differs from the one before only by its
  // last clause.
  ConvertSummary second = Finished();
  second.elapsed_seconds = 1.0;
  rows.push_back({"a second", second,
                  "vantrel: 1000 written, 3 skipped by filter, 1 rejected, 2 pruned; 1004 "
                  "records in 1.0 s (1000 files/s)\n"});
  // Written and unchanged share out the converted files: 12 + 988 = 1000. The rate counts all
  // 1000, since unchanged files were converted too; 12 / 2.5 would give about 5.
  ConvertSummary changed_only = Finished();
  changed_only.changed_only = true;
  changed_only.written = 12;
  changed_only.converted = 1000;
  changed_only.unchanged = 988;
  rows.push_back({"changed only", changed_only,
                  "vantrel: 12 written, 988 unchanged, 3 skipped by filter, 1 rejected, 2 "
                  "pruned; 1004 records in 2.5 s (400 files/s)\n"});
  // With written at 0, the number that would change has to come from the other two counts: 1000
  // converted - 988 unchanged = 12.
  ConvertSummary changed_dry = changed_only;
  changed_dry.dry_run = true;
  changed_dry.written = 0;
  rows.push_back({"changed only, dry run", changed_dry,
                  "vantrel: dry run: 1000 converted, 12 would change, 988 unchanged, nothing "
                  "written, 3 skipped by filter, 1 rejected, 2 to prune; 1004 records in 2.5 s "
                  "(400 files/s)\n"});
  // Copied from the interrupted run, so its signal and prune note still follow the new clause. One
  // file after record 650 takes the singular.
  ConvertSummary parallel = signalled;
  parallel.out_of_order = true;
  parallel.done_to = 650;
  parallel.written_after = 1;
  rows.push_back({"interrupted out of order", parallel,
                  "vantrel: 1000 written, 3 skipped by filter, 1 rejected, 0 pruned; 1004 "
                  "records in 2.5 s (400 files/s); done to record 650, and 1 file written "
                  "after it; interrupted by SIGTERM; not pruned: the run was interrupted\n"});
  // An empty done_to means no record was finished in order and has its own wording. Clearing the
  // note drops the "not pruned" clause, so that clause depends on the note and not on the signal.
  ConvertSummary none_in_order = parallel;
  none_in_order.done_to.reset();
  none_in_order.written_after = 3;
  none_in_order.prune_note.clear();
  rows.push_back({"nothing in order", none_in_order,
                  "vantrel: 1000 written, 3 skipped by filter, 1 rejected, 0 pruned; 1004 "
                  "records in 2.5 s (400 files/s); nothing done in record order, and 3 files "
                  "written out of order; interrupted by SIGTERM\n"});
  // The list holds only some of the names while the count holds the total: 7 counted - 5 listed
  // gives "and 2 more".
  ConvertSummary left = Finished();
  left.left_alone = {"12.ELM (52 bytes)", "13.elm (a link)", "14.elm (a folder)", "a", "b"};
  left.left_alone_count = 7;
  rows.push_back({"left alone, more than shown", left,
                  "vantrel: 1000 written, 3 skipped by filter, 1 rejected, 2 pruned; 1004 "
                  "records in 2.5 s (400 files/s); left alone: 12.ELM (52 bytes), 13.elm (a "
                  "link), 14.elm (a folder), a, b and 2 more\n"});
  // The line break becomes a space, or one odd file name would split the summary over two lines.
  ConvertSummary odd = Finished();
  odd.left_alone = {"x\ny.elm"};
  odd.left_alone_count = 1;
  rows.push_back({"a line break in a name", odd,
                  "vantrel: 1000 written, 3 skipped by filter, 1 rejected, 2 pruned; 1004 "
                  "records in 2.5 s (400 files/s); left alone: x y.elm\n"});
  ConvertSummary shared = Finished();
  shared.shared_files = {{.file = "5.elm", .records = {5, 2005}, .record_count = 2}};
  shared.shared_file_count = 1;
  shared.shared_records = 2;
  rows.push_back({"one file two records named", shared,
                  "vantrel: 1000 written, 3 skipped by filter, 1 rejected, 2 pruned; 1004 "
                  "records in 2.5 s (400 files/s); 2 records wrote a file another record of "
                  "this run wrote: 5.elm (records 5, 2005)\n"});
  // Two cuts apply at once. Three files are shown, leaving 900 - 3 = 897, and three records per
  // file, leaving 40 - 3 = 37 for 1.elm. The total fits these counts: 40 + 899 files with 2
  // records each = 1838.
  ConvertSummary many = Finished();
  many.shared_files = {{.file = "1.elm", .records = {1, 1001, 2001, 3001}, .record_count = 40},
                       {.file = "2.elm", .records = {2, 1002}, .record_count = 2},
                       {.file = "1.5.elm", .records = {3, 1003}, .record_count = 2},
                       {.file = "4.elm", .records = {4, 1004}, .record_count = 2}};
  many.shared_file_count = 900;
  many.shared_records = 1838;
  rows.push_back({"many files, one of them named forty times", many,
                  "vantrel: 1000 written, 3 skipped by filter, 1 rejected, 2 pruned; 1004 "
                  "records in 2.5 s (400 files/s); 1838 records wrote a file another record "
                  "of this run wrote: 1.elm (records 1, 1001, 2001 and 37 more), 2.elm "
                  "(records 2, 1002), 1.5.elm (records 3, 1003) and 897 more files\n"});
  // Nothing was written, so the clause says the records "name" a file instead of "wrote" it.
  ConvertSummary shared_dry = shared;
  shared_dry.dry_run = true;
  shared_dry.written = 0;
  rows.push_back({"shared in a dry run", shared_dry,
                  "vantrel: dry run: 1000 converted, nothing written, 3 skipped by filter, 1 "
                  "rejected, 2 to prune; 1004 records in 2.5 s (400 files/s); 2 records name a "
                  "file another record of this run names: 5.elm (records 5, 2005)\n"});
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(SummaryLine(row.summary), row.line);
  }
}

TEST(SummaryJson, EveryKeyOnOneLine) {
  ConvertSummary summary = Finished();
  summary.status = 2;
  summary.left_alone = {"12.ELM (52 bytes)"};
  summary.left_alone_count = 1;
  // Comparing the whole object fixes the key order, the closing line break and the decimals: three
  // for the time, one for the rate. A missing note, signal, error or done_to becomes null, while
  // an empty list stays [].
  EXPECT_EQ(SummaryJson(summary),
            "{\"status\":2,\"records\":1004,\"converted\":1000,\"written\":1000,"
            "\"skipped_by_filter\":3,\"rejected\":1,\"pruned\":2,"
            "\"left_alone\":[\"12.ELM (52 bytes)\"],\"left_alone_count\":1,\"prune_note\":null,"
            "\"elapsed_seconds\":2.500,\"files_per_second\":400.0,\"dry_run\":false,"
            "\"interrupted\":false,\"signal\":null,\"error\":null,\"unchanged\":0,"
            "\"done_to_record\":null,\"written_after\":0,\"shared_files\":[],"
            "\"shared_file_count\":0,\"shared_records\":0,\"not_found\":[]}\n");
  // The second file lists 3 records but counts 30, so a reader of the JSON learns from
  // record_count that the list is partial. The total is 2 + 30 = 32.
  ConvertSummary shared = Finished();
  shared.shared_files = {{.file = "5.elm", .records = {5, 2005}, .record_count = 2},
                         {.file = "7.elm", .records = {7, 9, 11}, .record_count = 30}};
  shared.shared_file_count = 2;
  shared.shared_records = 32;
  const std::string with_shared = SummaryJson(shared);
  EXPECT_NE(with_shared.find(",\"shared_files\":[{\"file\":\"5.elm\",\"records\":[5,2005],"
                             "\"record_count\":2},{\"file\":\"7.elm\",\"records\":[7,9,11],"
                             "\"record_count\":30}],\"shared_file_count\":2,"
                             "\"shared_records\":32,"),
            std::string::npos)
      << with_shared;
  ConvertSummary out_of_order = Finished();
  out_of_order.changed_only = true;
  out_of_order.unchanged = 40;
  out_of_order.out_of_order = true;
  out_of_order.done_to = 650;
  out_of_order.written_after = 37;
  const std::string parallel = SummaryJson(out_of_order);
  EXPECT_NE(parallel.find(",\"unchanged\":40,\"done_to_record\":650,\"written_after\":37,"),
            std::string::npos)
      << parallel;
  // Only the signal is set, and "interrupted" follows from it. Status 130 is 128 + 2, the number
  // of SIGINT. The quotes in the error check that texts are escaped on their way into the object.
  ConvertSummary stopped;
  stopped.status = 130;
  stopped.signal = 2;
  stopped.error = "record 3: \"bad\"";
  stopped.prune_note = "the run was interrupted";
  stopped.dry_run = true;
  const std::string json = SummaryJson(stopped);
  for (const char* part : {"\"dry_run\":true", "\"interrupted\":true", "\"signal\":\"SIGINT\"",
                           "\"error\":\"record 3: \\\"bad\\\"\"",
                           "\"prune_note\":\"the run was interrupted\"", "\"left_alone\":[]"}) {
    SCOPED_TRACE(part);
    EXPECT_NE(json.find(part), std::string::npos) << json;
  }
}

TEST(JsonString, EscapesQuotesControlsAndBytesThatAreNotUtf8) {
  // The text is a std::string because one row holds a NUL byte, at which a C string would end.
  struct Row {
    std::string text;
    std::string json;
  };
  // Valid UTF-8 passes through unchanged. Bytes that form no valid sequence are escaped one by
  // one, so the cut sequence e2 82 gives two escapes, and the overlong and surrogate forms count
  // as invalid too.
  for (const Row& row : std::vector<Row>{
           {"", "\"\""},
           {"plain /srv/elm", "\"plain /srv/elm\""},
           {"a\"b\\c", "\"a\\\"b\\\\c\""},
           {"tab\tline\nnul" + std::string(1, '\0') + "\x1b\x7f", "\"tab\\tline\\nnul\\u0000\\u001b\\u007f\""},
           {"K\xc3\xb6ln \xe2\x82\xac \xf0\x9f\x9a\x80", "\"K\xc3\xb6ln \xe2\x82\xac \xf0\x9f\x9a\x80\""},
           {"latin1 \xf6", "\"latin1 \\u00f6\""},
           {"cut \xe2\x82", "\"cut \\u00e2\\u0082\""},
           {"overlong \xc0\xaf", "\"overlong \\u00c0\\u00af\""},
           {"surrogate \xed\xa0\x80", "\"surrogate \\u00ed\\u00a0\\u0080\""},
       }) {
    // Traces the escaped form, since the raw text may hold control bytes.
    SCOPED_TRACE(row.json);
    EXPECT_EQ(JsonString(row.text), row.json);
  }
}

TEST(RejectLine, RecordNumberReasonAndRawLineTabSeparated) {
  EXPECT_EQ(RejectLine(12, 433.0f, "semimajor axis is 0", "   433 Eros"),
            "12\t433\tsemimajor axis is 0\t   433 Eros\n");
  // A number that did not read leaves its column empty but keeps the tab, so the reason and raw
  // line stay in their places. A number that read as zero prints "0", as below.
  EXPECT_EQ(RejectLine(9, std::nullopt, "number field: overflow", "xx"),
            "9\t\tnumber field: overflow\txx\n");
  // The zero fill of a cut last record is not part of the line; a tab in
  // the reason would shift the raw line's column.
  EXPECT_EQ(RejectLine(3, 0.0f, "cut\tshort", std::string("abc\0\0\0", 6)),
            "3\t0\tcut short\tabc\n");
}

// The sink keeps a pointer to this object, so a Drawn must stay in place and outlive the printers
// that write to it.
struct Drawn {
  std::string bytes;
  ProgressPrinter::Sink Sink() {
    return [this](std::string_view text) { bytes += text; };
  }
};

TEST(ProgressPrinter, SmartTerminalOverwritesOneElidedLineOnAClock) {
  Drawn drawn;
  // The prefix takes 9 columns and "record 1000" takes 11, which fills the 20 usable columns
  // exactly, so nothing is cut.
  ProgressPrinter printer(drawn.Sink(), true, 21, 0.25);
  int made = 0;
  auto make = [&] {
    ++made;
    return "record " + std::to_string(made * 1000);
  };
  // The first update draws at once. 0.1 falls within the 0.25 second interval, 0.3 does not. The
  // second drawing says 2000, not 3000, because the skipped update never called make.
  printer.Update(0.0, make);
  printer.Update(0.1, make);  // too soon: not even made
  printer.Update(0.3, make);
  EXPECT_EQ(made, 2);
  // 20 columns of a 21-column terminal, erased to the end after.
  EXPECT_EQ(drawn.bytes, "\rvantrel: record 1000\x1b[K"
                         "\rvantrel: record 2000\x1b[K");
  drawn.bytes.clear();
  // A longer line loses its middle, not its end: the time left stays.
  ProgressPrinter progress(drawn.Sink(), true, 41, 0.25);
  // Of 40 usable columns the dots take 3; the other 37 are split into 18 from the start and 19
  // from the end.
  progress.Update(0, [] {
    return std::string("123456 of 1504216 records (8%), 25298 files/s, 0:55 left");
  });
  EXPECT_EQ(drawn.bytes, "\rvantrel: 123456 of... files/s, 0:55 left\x1b[K");
  drawn.bytes.clear();
  // 11 usable columns less 3 for the dots leave 4 at each end, so even the prefix is cut.
  ProgressPrinter narrow(drawn.Sink(), true, 12, 0.25);
  narrow.Update(0, [] { return std::string("123456789"); });
  EXPECT_EQ(drawn.bytes, "\rvant...6789\x1b[K");
  drawn.bytes.clear();
  narrow.Clear();
  EXPECT_EQ(drawn.bytes, "\r\x1b[K");
  drawn.bytes.clear();
  // The printer remembers whether a line is standing: a second clear has nothing to erase and
  // writes nothing.
  narrow.Clear();
  EXPECT_EQ(drawn.bytes, "");
}

TEST(ProgressPrinter, PlainStreamGetsWholeLines) {
  Drawn drawn;
  // The width of 20 has no effect on a plain stream: the first line comes out whole at 37
  // characters.
  ProgressPrinter printer(drawn.Sink(), false, 20, 1.0);
  printer.Update(0, [] { return std::string("a long line of progress text"); });
  printer.Update(0.5, [] { return std::string("skipped"); });
  // An update exactly one interval after the last drawing is drawn.
  printer.Update(1.0, [] { return std::string("b"); });
  // Finished lines cannot be taken back, so clearing a plain stream adds no bytes.
  printer.Clear();
  EXPECT_EQ(drawn.bytes, "vantrel: a long line of progress text\nvantrel: b\n");
}

}  // namespace
