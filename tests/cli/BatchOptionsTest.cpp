// The batch command's option table, row by row: a value each row reads into the settings, the
// default its help gives, and a refusal's text. Every row of the table must have its cases here.

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cli/BatchOptions.h"
#include "cli/Help.h"
#include "lexidrift/InputModes.h"
#include "lexidrift/MeasureList.h"
#include "lexidrift/MeasureSettings.h"
#include "lexidrift/ProcessingRun.h"
#include "tests/support/TempDir.h"

namespace lexidrift {
namespace {

using test::TempDir;
using Strings = std::vector<std::string>;

// A UsageError passes straight through to the caller: Refusal turns it into text, and the value
// test reports it as a failure of that one case.
BatchOptions Parse(const Strings& arguments) {
  // The views borrow the characters of `arguments` without copying them, so they are good only
  // while the caller's strings live.
  const std::vector<std::string_view> views(arguments.begin(), arguments.end());
  return ParseBatchOptions(views);
}

// The message of the usage error the arguments end in, or "" when they are taken.
std::string Refusal(const Strings& arguments) {
  // Only a UsageError counts as a refusal; an exception of another type leaves this function and
  // fails the test that called it.
  try {
    (void)Parse(arguments);
  } catch (const UsageError& error) {
    return error.message;
  }
  // An empty string stands for acceptance, so a refusal expected but not given shows up as a
  // mismatch with the expected text.
  return "";
}

// A row by its name and by whether it takes a value after "=" alone (--measures=NAMES).
std::string RowKey(const OptionRow& row) {
  // The added "=" keeps two rows of one name apart: --measures gives the key "--measures", and
  // --measures=NAMES gives "--measures=".
  return std::string(row.name) + (row.value == OptionValue::InlineOnly ? "=" : "");
}

// The help line of `row` and its continuation lines, as --help prints them.
std::string HelpEntry(const OptionRow& row) {
  // Works by text search: it builds the beginning of the row's help line, finds it, and cuts up to
  // the next option or the next blank line. A row the help lacks gives "".
  const std::string help = HelpText();
  // The newline and two spaces tie the match to the start of an option line, so a mention of the
  // option inside another row's text is not taken for its entry.
  std::string start = "\n  " + std::string(row.name);
  if (row.value == OptionValue::Required) start += " " + std::string(row.valueName);
  if (row.value == OptionValue::InlineOnly) start += "=" + std::string(row.valueName);
  // The closing space ends the name: without it "--growth" would also match the line of
  // "--growth-step".
  start += ' ';
  const std::size_t at = help.find(start);
  if (at == std::string::npos) return "";
  // The search starts after the entry's own leading newline; otherwise it would find this same
  // line again and the entry would be empty. Continuation lines do not begin with two spaces and
  // "--", so they stay in.
  std::size_t end = help.find("\n  --", at + 1);
  // The last option has no option line after it, so its entry ends at the blank line instead.
  if (end == std::string::npos) end = help.find("\n\n", at + 1);
  return help.substr(at + 1, end - at - 1);
}

// One accepted command line. The row key is matched against the table in EveryRowHasItsCases, so a
// new row needs a case under exactly its RowKey.
struct ValueCase {
  std::string row;  // RowKey
  Strings arguments;
  // Returns void because the ASSERT macros need that. A failed ASSERT leaves only this check, and
  // the loop over the cases goes on.
  std::function<void(const BatchOptions&)> check;
};

// One refused command line with the whole message expected, compared for equality and not by a
// part of it.
struct RefusalCase {
  std::string option;  // its name: of two rows with one name, one refusal serves
  Strings arguments;
  std::string message;
};

// Holds the input files and both case lists. The lists are built by member functions, not kept as
// static tables, because their arguments contain paths that exist only once the fixture does.
class BatchOptionsTest : public ::testing::Test {
 protected:
  // Must stay declared before the paths below: members are initialised in order of declaration,
  // and their initialisers write through it.
  TempDir dir_;
  const std::string a_ = dir_.Write("a.txt", "one two");
  // One line ends in CRLF and one in LF, so the --list case also shows that no "\r" stays on a
  // name.
  const std::string list_ = dir_.Write("list.txt", "b.txt\r\nc.txt\n");
  const std::string jsonl_ = dir_.Write("t.jsonl", "{\"t\": \"one\"}\n");

  std::vector<ValueCase> ValueCases() const {
    return {
        {"--mode",
         {"--mode", "3", a_},
         [](const BatchOptions& o) { EXPECT_EQ(o.settings.modeIndex, 3); }},
        {"--lag",
         {"--lag=0012", a_},
         [](const BatchOptions& o) {
           // Leading zeros do not change the base: "0012" is twelve, not the ten that an octal
           // reading would give.
           EXPECT_EQ(o.settings.lagSize, 12);
           EXPECT_EQ(o.settings.lagText, "0012");  // verbatim, for the report names
         }},
        {"--ignore-case",
         {"--ignore-case", a_},
         [](const BatchOptions& o) { EXPECT_FALSE(o.settings.caseSensitive); }},
        {"--ansi-codepage",
         {"--ansi-codepage", "windows-1250", a_},
         [](const BatchOptions& o) {
           EXPECT_EQ(o.settings.ansiCodepage.Name(), AnsiCodepage::Find("windows-1250")->Name());
           // Guards the line above: were windows-1250 the default, that check would pass even with
           // the option ignored.
           EXPECT_NE(o.settings.ansiCodepage.Name(), AnsiCodepage().Name());
         }},
        {"--list",
         {"--list", list_, a_},
         [this](const BatchOptions& o) {
           // b.txt and c.txt are never created here, so the parser has to take listed names
           // without opening the files.
           EXPECT_EQ(o.fileList, (Strings{"b.txt", "c.txt", a_}));  // the list's lines first
         }},
        {"--jobs",
         {"--jobs", "7", a_},
         [](const BatchOptions& o) { EXPECT_EQ(o.settings.jobs, 7u); }},
        {"--reports",
         {"--reports", "out", a_},
         [](const BatchOptions& o) { EXPECT_EQ(o.settings.reportsFolder, "out"); }},
        {"--no-reports",
         {"--no-reports", a_},
         [](const BatchOptions& o) { EXPECT_FALSE(o.settings.writeReports); }},
        {"--jsonl-text",
         {"--jsonl-text", "t", "--no-reports", jsonl_},
         [](const BatchOptions& o) {
           // ASSERT and not EXPECT, because the next lines dereference the value and must not run
           // when it is unset. The same holds for the checks of `measures` below.
           ASSERT_TRUE(o.settings.jsonLines);
           EXPECT_EQ(o.settings.jsonLines->text, "t");
           EXPECT_FALSE(o.settings.jsonLines->id);
         }},
        {"--jsonl-id",
         {"--jsonl-id=n", "--jsonl-text=t", "--reports=r", jsonl_},
         [](const BatchOptions& o) {
           // The id comes before --jsonl-text here, so the demand that both be given can be judged
           // only after all options are read.
           ASSERT_TRUE(o.settings.jsonLines);
           EXPECT_EQ(o.settings.jsonLines->id, "n");
         }},
        {"--shard",
         {"--shard", "2/5", a_},
         [](const BatchOptions& o) {
           EXPECT_EQ(o.settings.shard.index, 1u);  // K counts from 1, the index from 0
           EXPECT_EQ(o.settings.shard.count, 5u);
         }},
        {"--growth",
         {"--growth", a_},
         [](const BatchOptions& o) { EXPECT_EQ(o.settings.growthStep, 1u); }},
        {"--growth-step",
         {"--growth-step", "250", "--growth", a_},  // --growth keeps the step given
         [](const BatchOptions& o) { EXPECT_EQ(o.settings.growthStep, 250u); }},
        {"--summary",
         {"--summary", a_},
         [](const BatchOptions& o) {
           // --summary by itself must leave the measures unset; only the --measures rows turn them
           // on.
           EXPECT_TRUE(o.summary);
           EXPECT_FALSE(o.settings.measures);
         }},
        {"--measures",
         {"--measures", "--lag", "7", a_},
         [](const BatchOptions& o) {
           // The bare form takes no value from the next argument, so --lag is still read as an
           // option. Its 7 reaches the measures although it comes after --measures.
           ASSERT_TRUE(o.settings.measures);
           EXPECT_EQ(o.settings.measures->selection, MeasureSelection::Default());
           EXPECT_EQ(o.settings.measures->lagSize, 7);  // MSTTR's segments are L long
         }},
        {"--measures=",
         {"--measures=hdd,TTR", "--measures=MTLD", a_},
         [](const BatchOptions& o) {
           ASSERT_TRUE(o.settings.measures);
           MeasureSelection chosen;  // the names of both, in any case
           for (const Measure m : {Measure::HDD, Measure::TTR, Measure::MTLD}) chosen.Add(m);
           EXPECT_EQ(o.settings.measures->selection, chosen);
         }},
        {"--format",
         {"--format", "jsonl", "--summary", a_},
         [](const BatchOptions& o) { EXPECT_EQ(o.format, TableFormat::JsonLines); }},
        {"--mtld-threshold",
         {"--mtld-threshold", "0.5", "--measures", a_},
         [](const BatchOptions& o) {
           // The threshold is given before --measures, so it must be kept until the measures
           // exist. The draws, the log base and the seed are tested in the same order.
           ASSERT_TRUE(o.settings.measures);
           // Exact equality is fine here because 0.5 has an exact binary form.
           EXPECT_EQ(o.settings.measures->mtldThreshold, 0.5);
         }},
        {"--hdd-draws",
         {"--hdd-draws=9", "--measures", a_},
         [](const BatchOptions& o) {
           ASSERT_TRUE(o.settings.measures);
           EXPECT_EQ(o.settings.measures->hddDraws, 9u);
         }},
        {"--log-base",
         {"--log-base", "10", "--measures=all", a_},
         [](const BatchOptions& o) {
           ASSERT_TRUE(o.settings.measures);
           EXPECT_EQ(o.settings.measures->logBase, LogBase::Ten);
           EXPECT_EQ(o.settings.measures->selection, MeasureSelection::All());
         }},
        {"--vocd-seed",
         {"--vocd-seed=18446744073709551615", "--measures=vocdD", a_},
         [](const BatchOptions& o) {
           ASSERT_TRUE(o.settings.measures);
           // The largest 64-bit value, 2^64 - 1: reading it through a signed type or a double
           // would not give it back.
           EXPECT_EQ(o.settings.measures->vocdSeed, UINT64_MAX);
         }},
        {"--quiet", {"--quiet", a_}, [](const BatchOptions& o) { EXPECT_TRUE(o.quiet); }},
        // --help and --version end the reading: what follows them is not looked at.
        {"--help",
         {"--lag", "3", "--help", "--frobnicate"},
         [](const BatchOptions& o) { EXPECT_EQ(o.action, BatchOptions::Action::Help); }},
        {"--version",
         {"--version", "--mode", "9"},
         [](const BatchOptions& o) { EXPECT_EQ(o.action, BatchOptions::Action::Version); }},
    };
  }

  std::vector<RefusalCase> RefusalCases() const {
    // Only the path is formed and no file is written, so opening it as a list must fail.
    const std::string notAFile = dir_ / "nolist";
    // Modes are numbered by their index from 0, so the size is the first number past the end.
    const std::string beyondTheModes = std::to_string(kInputModes.size());  // no mode's number
    return {
        {"--mode", {"--mode", beyondTheModes, a_}, ModeRefusedMessage(beyondTheModes)},
        {"--mode", {"--mode"}, "--mode needs a value"},
        {"--lag", {"--lag", "abc", a_}, "The lag size must be a whole number of at least 1."},
        {"--ignore-case", {"--ignore-case=no", a_}, "--ignore-case takes no value"},
        {"--ansi-codepage", {"--ansi-codepage", "klingon", a_}, "unknown code page \"klingon\""},
        {"--list",
         {"--list", notAFile, a_},
         "--list: Cannot open file \"" + notAFile + "\". No such file or directory"},
        {"--jobs", {"--jobs", "0", a_}, "--jobs must be a whole number of at least 1, not \"0\""},
        {"--jobs", {"--jobs", "2x", a_}, "--jobs must be a whole number of at least 1, not \"2x\""},
        {"--reports", {"--reports=", a_}, "--reports needs a folder"},
        {"--no-reports",
         {"--no-reports", "--reports", "r", a_},
         "--reports and --no-reports exclude each other"},
        {"--jsonl-text",
         {"--jsonl-text", "t", jsonl_},
         "texts in JSON Lines need --reports DIR or --no-reports"},
        {"--jsonl-text", {"--jsonl-text=", "--no-reports", jsonl_}, "--jsonl-text needs a key"},
        {"--jsonl-id",
         {"--jsonl-id", "n", "--no-reports", jsonl_},
         "--jsonl-id needs --jsonl-text"},
        {"--shard", {"--shard", "3/2", a_}, "--shard must be K/N with 1 <= K <= N, not \"3/2\""},
        {"--shard", {"--shard", "0/2", a_}, "--shard must be K/N with 1 <= K <= N, not \"0/2\""},
        {"--growth",
         {"--growth", "--no-reports", a_},
         "--growth writes a report: it cannot go with --no-reports"},
        {"--growth-step",
         {"--growth-step=0", a_},
         "--growth-step must be a whole number of at least 1, not \"0\""},
        {"--summary", {"--summary=yes", a_}, "--summary takes no value"},
        {"--measures", {"--measures=MTLD,1", a_}, UnknownMeasuresMessage({"1"})},
        {"--format", {"--format", "jsonl", a_}, "--format applies to --summary or --measures"},
        {"--format",
         {"--measures", "--format", "xml", a_},
         "--format must be tsv or jsonl, not \"xml\""},
        {"--mtld-threshold", {"--mtld-threshold", "1", a_}, MtldThresholdRefusedMessage("1")},
        {"--mtld-threshold",
         {"--mtld-threshold=0.1234567891", a_},
         MtldThresholdRefusedMessage("0.1234567891")},
        {"--hdd-draws", {"--hdd-draws", "-3", a_}, HddDrawsRefusedMessage("-3")},
        {"--log-base", {"--log-base", "ln", a_}, "--log-base must be e, 10 or 2, not \"ln\""},
        {"--vocd-seed",
         {"--vocd-seed", "-1", a_},
         "--vocd-seed must be a whole number from 0 to 18446744073709551615, not \"-1\""},
        {"--quiet", {"--quiet=1", a_}, "--quiet takes no value"},
        {"--help", {"--help=1"}, "--help takes no value"},
        {"--version", {"--version=2"}, "--version takes no value"},
    };
  }
};

// The try block sits inside the loop so that one refused command line fails its own case and the
// remaining ones still run.
TEST_F(BatchOptionsTest, EveryRowReadsItsValueIntoTheSettings) {
  for (const ValueCase& c : ValueCases()) {
    SCOPED_TRACE(c.row);
    try {
      c.check(Parse(c.arguments));
    } catch (const UsageError& error) {
      ADD_FAILURE() << error.message;
    }
  }
}

TEST_F(BatchOptionsTest, EveryRowRefusesWithItsText) {
  for (const RefusalCase& c : RefusalCases()) {
    SCOPED_TRACE(c.option);
    EXPECT_EQ(Refusal(c.arguments), c.message);
  }
  // Beyond the rows: an option of no row, no input, an option's value that starts with "-".
  EXPECT_EQ(Refusal({"--frobnicate=1", a_}), "unknown option \"--frobnicate\" (see --help)");
  EXPECT_EQ(Refusal({"-x", a_}), "unknown option \"-x\" (see --help)");
  // The 3 is used up as the lag's value and is not left over as a file name.
  EXPECT_EQ(Refusal({"--lag", "3"}), "no input files; see --help");
  // A required value is the next argument whatever it looks like: the folder here is named
  // "--summary", and "" means the line was accepted.
  EXPECT_EQ(Refusal({"--reports", "--summary", a_}), "");
  // After "--" everything is an input, even words that look like options.
  EXPECT_EQ(Parse({"--", "--summary", "-"}).fileList, (Strings{"--summary", "-"}));
}

// Compares the table with the cases in both directions: a row without cases fails, and so does a
// case whose row was renamed or removed. Values are matched by RowKey, refusals by the bare name.
TEST_F(BatchOptionsTest, EveryRowHasItsCases) {
  std::set<std::string> valued, refused;
  for (const ValueCase& c : ValueCases()) valued.insert(c.row);
  for (const RefusalCase& c : RefusalCases()) refused.insert(c.option);
  std::set<std::string> rows, names;
  for (const OptionRow& row : BatchOptionTable()) {
    rows.insert(RowKey(row));
    names.insert(std::string(row.name));
    EXPECT_TRUE(valued.contains(RowKey(row))) << RowKey(row) << " has no value case";
    EXPECT_TRUE(refused.contains(std::string(row.name))) << row.name << " has no refusal case";
  }
  for (const std::string& row : valued) EXPECT_TRUE(rows.contains(row)) << row << ": no such row";
  for (const std::string& name : refused) EXPECT_TRUE(names.contains(name)) << name << ": no row";
}

// The default --help gives is the settings' own: read back as the option's value, it leaves the
// setting as it was. Without the option the settings are the core's defaults.
TEST_F(BatchOptionsTest, EveryDefaultInTheHelpIsTheSettingsOwn) {
  const BatchOptions untouched = Parse({a_});
  for (const OptionRow& row : BatchOptionTable()) {
    SCOPED_TRACE(RowKey(row));
    const std::string entry = HelpEntry(row);
    ASSERT_FALSE(entry.empty()) << "not in --help";
    // Only the first line of the row's help is looked for. With no newline, find gives npos and
    // substr takes the whole text.
    EXPECT_NE(entry.find(row.help.substr(0, row.help.find('\n'))), std::string::npos) << entry;
    // Rows without a `shown` function have no default to print, so only their presence in the help
    // is checked.
    if (!row.shown) continue;
    const std::string shown = row.shown(untouched);
    EXPECT_NE(entry.find(" [" + shown + "]"), std::string::npos) << entry;
    // Only these rows can be given their default back as a value; a switch would refuse one.
    if (row.value == OptionValue::Required) {
      // --summary is there for --format, which is refused unless --summary or --measures goes with
      // it.
      Strings arguments = {std::string(row.name) + "=" + shown, "--summary", a_};
      const BatchOptions again = Parse(arguments);
      EXPECT_EQ(row.shown(again), shown);
    }
  }
  const RunSettings run;
  EXPECT_EQ(untouched.settings.modeIndex, run.modeIndex);
  EXPECT_EQ(untouched.settings.lagSize, run.lagSize);
  EXPECT_EQ(untouched.settings.lagText, run.lagText);
  EXPECT_EQ(untouched.settings.caseSensitive, run.caseSensitive);
  EXPECT_EQ(untouched.settings.ansiCodepage.Name(), run.ansiCodepage.Name());
  EXPECT_EQ(untouched.settings.writeReports, run.writeReports);
  EXPECT_FALSE(untouched.settings.measures);
  EXPECT_FALSE(untouched.settings.jsonLines);
  EXPECT_EQ(untouched.settings.shard.count, 1u);
  // The measures stay unset without --measures, so their defaults need a second parse that turns
  // them on.
  const BatchOptions measured = Parse({"--measures", a_});
  ASSERT_TRUE(measured.settings.measures);
  const MeasureSettings measures;
  EXPECT_EQ(measured.settings.measures->mtldThreshold, measures.mtldThreshold);
  EXPECT_EQ(measured.settings.measures->hddDraws, measures.hddDraws);
}

}  // namespace
}  // namespace lexidrift
