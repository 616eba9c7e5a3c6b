// The batch command end to end: exact output, exit status and files on disk.

#include <gtest/gtest.h>
#if !defined(_WIN32)
#include <sys/resource.h>
#endif

#include <charconv>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "lexidrift/MeasureList.h"
#include "lexidrift/ReportNames.h"
#include "lexidrift/TsvOutput.h"
#include "tests/support/Batch.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempDir.h"

namespace lexidrift {
namespace {

namespace fs = std::filesystem;
using test::Batch;
using test::Output;
using test::ProgramOptions;
using test::ProgramResult;
using test::ReadFile;
using test::TempDir;
using Strings = std::vector<std::string>;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif

// With L = 3 the four words give 4 - 3 + 1 = 2 windows: "a b a" with 2 types and 1 hapax, "b a c"
// with 3 and 3. That makes 6 tokens and 5 types in total. The distribution has one line for each
// count from 0 to L, hence 0, 0, 1, 1.
TEST(BatchCommand, WritesTheReportsAndSaysDone) {
  TempDir dir;
  const std::string sample = dir.Write("sample.txt", "a b a c");
  const ProgramResult result = Batch({"--lag", "3", sample});
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.out, "Done!\n");
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(ReadFile(dir / "sample_3_LXTYPEDist.txt"),
            "Number of trials :\t2\r\nNumber of tokens :\t6\r\nNumber of types:\t5\r\n"
            "0\r\n0\r\n1\r\n1\r\n");
  EXPECT_EQ(ReadFile(dir / "sample_3_LXHAPX.txt"), "1\r\n3\r\n");
}

// A path is UTF-8 to the command and reaches the system whole (on Windows as UTF-16, not through
// the ANSI code page), and the reports are named from it.
TEST(BatchCommand, APathOfAnyCharactersReachesTheSystem) {
  TempDir dir;
  const auto native = [](const std::string& utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
  };
  const std::string base = (dir.path() / "").string() +
                           "\xC4\x8D"
                           "e\xC5\xA1tina \xE6\x97\xA5\xE6\x9C\xAC";
  std::ofstream(native(base + ".txt"), std::ios::binary) << "a b a c";
  const ProgramResult result = Batch({"--lag", "3", base + ".txt"});
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  std::ifstream series(native(base + "_3_LXHAPX.txt"), std::ios::binary);
  const std::string lines((std::istreambuf_iterator<char>(series)), {});
  EXPECT_EQ(lines, "1\r\n3\r\n");
  EXPECT_EQ(dir.FileNames().size(), 5u);
}

// The ratios are means over the windows: mattr is (2/3 + 3/3) / 2 and hapax_ratio is (1/3 + 3/3) /
// 2, so hapaxes are divided by tokens, not by types. The second file has fewer words than the lag,
// so it has no trials and its ratios print as NA instead of failing the run.
TEST(BatchCommand, SummaryPrintsOneLinePerFile) {
  TempDir dir;
  const std::string sample = dir.Write("sample.txt", "a b a c");
  const std::string shorter = dir.Write("short.txt", "a b");
  const ProgramResult result = Batch({"--summary", "--lag=3", sample, shorter});
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.out, "path\twords\ttrials\tmattr\thapax_ratio\n" + sample +
                            "\t4\t2\t0.8333333333\t0.6666666667\n" + shorter + "\t2\t0\tNA\tNA\n");
  EXPECT_EQ(result.err, "Done!\n");  // standard output holds the table alone
}

// The cells of one tab-separated line.
Strings Cells(std::string_view line) {
  // A line with n tabs gives n + 1 cells: neighbouring tabs yield an empty cell, and an empty line
  // yields one empty cell, so the result is never empty.
  Strings cells;
  for (std::size_t tab; (tab = line.find('\t')) != std::string_view::npos;) {
    cells.emplace_back(line.substr(0, tab));
    line.remove_prefix(tab + 1);
  }
  cells.emplace_back(line);
  return cells;
}

// A tab-separated line's cells by the names of the header's columns.
using Named = std::map<std::string, std::string>;
Named ByName(const Strings& header, const std::string& line) {
  const Strings cells = Cells(line);
  EXPECT_EQ(cells.size(), header.size()) << line;
  Named named;
  for (std::size_t i = 0; i < std::min(cells.size(), header.size()); ++i) {
    named[header[i]] = cells[i];
  }
  return named;
}

// The cells of a one-token text's --measures line by column: what one token has a value for,
// NA for the rest.
Named OneTokenCells(const std::string& path, const Strings& header) {
  Named defined;
  defined["path"] = path;
  defined["tokens"] = "1";
  defined["types"] = "1";
  defined["TTR"] = "1";
  defined["RTTR"] = "1";
  defined["CTTR"] = "0.7071067811865475";
  defined["YuleK"] = "0";
  defined["HerdanVm"] = "0";
  defined["SichelS"] = "0";
  defined["BrunetW"] = "1";
  defined["Entropy"] = "0";
  Named cells;
  for (const std::string& name : header) {
    const auto value = defined.find(name);
    cells[name] = value == defined.end() ? "NA" : value->second;
  }
  return cells;
}

// The names of the measures, in the list's order, joined by `separator`; only those
// --measures gives without names, unless `all`.
std::string MeasureNames(std::string_view separator, bool all = false) {
  std::string names;
  for (const MeasureRow& row : kMeasures) {
    if (!all && !row.inDefault) continue;
    if (!names.empty()) names += separator;
    names += row.name;
  }
  return names;
}

TEST(BatchCommand, MeasuresPrintOneLinePerFile) {
  TempDir dir;
  const std::string sample = dir.Write("sample.txt", "a b A c a b d");
  const std::string one = dir.Write("one.txt", "word");
  // --summary too: the measures line takes its place.
  const ProgramResult result = Batch({"--summary", "--measures", "--lag", "3", "--ignore-case",
                                      "--hdd-draws=2", "--mtld-threshold", "0.5", sample, one});
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  Strings lines;
  for (std::size_t start = 0, end; (end = result.out.find('\n', start)) != std::string::npos;
       start = end + 1) {
    lines.push_back(result.out.substr(start, end - start));
  }
  ASSERT_EQ(lines.size(), 3u) << result.out;
  const Strings header = Cells(lines[0]);
  Strings names = {"path", "tokens", "types"};
  for (const MeasureRow& row : kMeasures) {
    if (row.inDefault) names.emplace_back(row.name);
  }
  EXPECT_EQ(header, names);  // the measures --measures gives, in the list's order
  EXPECT_EQ(result.err, "Done!\n");

  // a b a c a b d with A folded into a: a:3 b:2 c:1 d:1.
  const Named cells = ByName(header, lines[1]);
  EXPECT_EQ((Strings{cells.at("path"), cells.at("tokens"), cells.at("types")}),
            (Strings{sample, "7", "4"}));
  const std::pair<std::string, double> expected[] = {
      {"TTR", 4.0 / 7},
      {"RTTR", 4 / std::sqrt(7.0)},
      {"CTTR", 4 / std::sqrt(14.0)},
      {"HerdanC", std::log(4.0) / std::log(7.0)},
      {"SummerS", std::log(std::log(4.0)) / std::log(std::log(7.0))},
      {"DugastU", std::log(7.0) * std::log(7.0) / std::log(7.0 / 4)},
      {"MaasA2", std::log(7.0 / 4) / (std::log(7.0) * std::log(7.0))},
      {"YuleK", 1e4 * 8 / 49},
      {"YuleI", 16.0 / 11},
      {"SimpsonD", 8.0 / 42},
      {"HerdanVm", std::sqrt(11.0 / 196)},
      {"HonoreH", 200 * std::log(7.0)},
      {"SichelS", 0.25},
      {"BrunetW", std::pow(7.0, std::pow(4.0, -0.172))},
      {"Entropy",
       3.0 / 7 * std::log2(7.0 / 3) + 2.0 / 7 * std::log2(7.0 / 2) + 2.0 / 7 * std::log2(7.0)},
      {"MATTR", 13.0 / 15},
      {"MHR", 11.0 / 15},
      {"MSTTR", 5.0 / 6},
      // threshold 0.5: forward a b a c (2/4) is a factor, a b d a rest of TTR 1; backward d b
      // a c a b (4/6) none until a b a ... rest 7 tokens of 4 types: (1 - 4/7)/0.5 factors
      {"MTLD", (7.0 + 7 / ((1 - 4.0 / 7) / 0.5)) / 2},
      // MTLD-MA wrapped: 5 of the 14 tokens reach 10 with 4 types.
      {"MTLD_MA_Wrap", 10},
      // HD-D of 2 draws: (15 + 11 + 6 + 6) / 21 / 2 = 19/21.
      {"HDD", 19.0 / 21},
  };
  for (const auto& [name, value] : expected) {
    double read = 0;
    const std::string& cell = cells.at(name);
    const auto [end, error] = std::from_chars(cell.data(), cell.data() + cell.size(), read);
    EXPECT_TRUE(error == std::errc() && end == cell.data() + cell.size()) << name << ": " << cell;
    EXPECT_NEAR(read, value, 1e-12 * std::abs(value)) << name << ": " << cell;
  }
  EXPECT_EQ(cells.at("MTLD_MA_Wrap"), "10");
  // MTLD-MA both ways: no start has 10 tokens.
  EXPECT_EQ(cells.at("MTLD_MA_Bid"), "NA");

  // One token: what is defined for it, and NA for the rest.
  EXPECT_EQ(ByName(header, lines[2]), OneTokenCells(one, header));
  EXPECT_EQ(dir.FileNames().size(), 2u + 8u);  // the reports are written as always

  // Some of them by name, in any order and case: their columns in the standard order, each the
  // same text as in the full line.
  const ProgramResult some =
      Batch({"--measures=hdd,TTR,MTLD_MA_Wrap", "--lag", "3", "--ignore-case", "--hdd-draws=2",
             "--mtld-threshold", "0.5", "--no-reports", sample});
  EXPECT_EQ(some.exitStatus, 0) << some.err;
  EXPECT_EQ(some.out, "path\ttokens\ttypes\tTTR\tMTLD_MA_Wrap\tHDD\n" + sample + "\t7\t4\t" +
                          cells.at("TTR") + "\t" + cells.at("MTLD_MA_Wrap") + "\t" +
                          cells.at("HDD") + "\n");
}

TEST(BatchCommand, ListFileLinesComeBeforeThePathArguments) {
  TempDir dir;
  const std::string a = dir.Write("a.txt", "x");
  const std::string b = dir.Write("b.txt", "x y");
  const std::string c = dir.Write("c.txt", "x y z");
  // CR LF, LF and CR all end lines; empty lines are dropped; a final break adds no line.
  const std::string list = dir.Write("list", "\xEF\xBB\xBF" + b + "\r\n\r\n" + a + "\r" + b + "\n");
  const ProgramResult result = Batch({"--summary", "--lag", "1", "--list", list, c});
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  // The order is that of the list, then the arguments, and nothing is sorted or merged: b is
  // listed twice and gets two rows. The byte order mark at the start of the list must be dropped,
  // or the first path would name no file. With L = 1 each word is its own window, so both ratios
  // are 1.
  EXPECT_EQ(result.out, "path\twords\ttrials\tmattr\thapax_ratio\n" + b +
                            "\t2\t2\t1.0000000000\t1.0000000000\n" + a +
                            "\t1\t1\t1.0000000000\t1.0000000000\n" + b +
                            "\t2\t2\t1.0000000000\t1.0000000000\n" + c +
                            "\t3\t3\t1.0000000000\t1.0000000000\n");
}

TEST(BatchCommand, ModesCaseAndCodePageReachTheRun) {
  TempDir dir;
  // windows-1252: C9 is E acute, E9 e acute; with case folding both words are one.
  const std::string text = dir.Write("t.txt", "\xC9T\xC9 \xE9t\xE9");
  // Every run must end well before its reports or summary say anything.
  const auto succeed = [](const Strings& arguments) {
    const ProgramResult result = Batch(arguments);
    // EXPECT rather than ASSERT: gtest's ASSERT macros return without a value, which a lambda that
    // returns a result cannot do.
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    return result;
  };
  succeed({"--lag", "2", "--ansi-codepage", "windows-1252", text});
  EXPECT_EQ(ReadFile(dir / "t_2_LXTYPE.txt"), "2\r\n");
  succeed({"--lag", "2", "--ansi-codepage", "windows-1252", "--ignore-case", text});
  // Same report name as the run before, so this also needs the second run to replace the first
  // run's file.
  EXPECT_EQ(ReadFile(dir / "t_2_LXTYPE.txt"), "1\r\n");
  // Without the code page the bytes are ill-formed UTF-8: separators, so no word survives.
  const std::string summary = succeed({"--lag", "1", "--summary", text}).out;
  EXPECT_NE(summary.find("\t2\t2\t"), std::string::npos) << summary;  // T and t

  const std::string lines = dir.Write("w.txt", "a b\n\na b\n");
  succeed({"--mode", "2", "--lag", "3", lines});
  // A single report line means a single window of 3, so this mode splits the text into exactly
  // three items, two of them distinct. Splitting at all white space would give four words and two
  // report lines.
  EXPECT_EQ(ReadFile(dir / "w_3_LXTYPE.txt"), "2\r\n");
  succeed({"--mode", "3", "--lag", "3", lines});
  EXPECT_EQ(ReadFile(dir / "w_3_LXTYPE.txt"), "3\r\n");  // a, "b CR LF CR LF a", "b CR LF"
}

TEST(BatchCommand, RunFailuresGoToStandardErrorWithStatusOne) {
  TempDir dir;
  const std::string a = dir.Write("a.txt", "one two");
  const std::string missing = dir / "missing.txt";
  ProgramResult result = Batch({a, missing});
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "lexidrift-batch: The file \"" + missing +
                            "\" does not exist! The procedure will be terminated.\n");
  EXPECT_EQ(dir.FileNames(), Strings{"a.txt"});

  fs::create_directory(dir / "a_100_LXHAPXDist.txt");
  result = Batch({a});
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "lexidrift-batch: Cannot create file \"" + (dir / "a_100_LXHAPXDist.txt") +
                            "\". Is a directory.\n");
}

TEST(BatchCommand, UsageErrorsPrintOneLineAndWriteNothing) {
  TempDir dir;
  const std::string a = dir.Write("a.txt", "one two");
  struct Case {
    Strings arguments;
    std::string err;
  } const cases[] = {
      {{"--frobnicate", a}, "unknown option \"--frobnicate\" (see --help)"},
      {{"--mode", "5", a}, "--mode must be 0, 1, 2, 3 or 4, not \"5\""},
      {{"--mode", "-1", a}, "--mode must be 0, 1, 2, 3 or 4, not \"-1\""},
      {{"--mode"}, "--mode needs a value"},
      {{"--lag", "0", a}, "The lag size must be a whole number of at least 1."},
      {{"--lag", "abc", a}, "The lag size must be a whole number of at least 1."},
      {{"--lag", "-5", a}, "The lag size must be a whole number of at least 1."},
      {{"--ansi-codepage", "klingon", a}, "unknown code page \"klingon\""},
      {{"--list", dir / "nolist", a},
       "--list: Cannot open file \"" + (dir / "nolist") + "\". No such file or directory"},
      {{"--list", dir.path().string(), a},
       "--list: Cannot open file \"" + dir.path().string() + "\". Is a directory"},
      {{"--summary=yes", a}, "--summary takes no value"},
      {{"--measures=MTLD,1,mattr,ttr-", a},
       "--measures names no measure \"1\", \"ttr-\"; the measures are " + MeasureNames(", ", true)},
      {{"--mtld-threshold", "1", a},
       "--mtld-threshold must be a decimal above 0 and below 1 with at most 9 decimals, not \"1\""},
      {{"--mtld-threshold=0.1234567891", a},
       "--mtld-threshold must be a decimal above 0 and below 1 with at most 9 decimals, not "
       "\"0.1234567891\""},
      {{"--mtld-threshold", "0.7x", a},
       "--mtld-threshold must be a decimal above 0 and below 1 with at most 9 decimals, not "
       "\"0.7x\""},
      {{"--hdd-draws", "0", a}, "--hdd-draws must be a whole number of at least 1, not \"0\""},
      {{"--hdd-draws", "-3", a}, "--hdd-draws must be a whole number of at least 1, not \"-3\""},
      {{}, "no input files; see --help"},
      {{"--lag", "3"}, "no input files; see --help"},
  };
  for (const Case& c : cases) {
    const ProgramResult result = Batch(c.arguments);
    EXPECT_EQ(result.exitStatus, 2) << c.err;
    EXPECT_EQ(result.err, "lexidrift-batch: " + c.err + "\n");
    EXPECT_EQ(result.out, "");
  }
  EXPECT_EQ(dir.FileNames(), Strings{"a.txt"});
}

TEST(BatchCommand, HelpAndVersionGoToStandardOutput) {
  ProgramResult result = Batch({"--help"});
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.err, "");
  // rfind with position 0 can match only at the start, so this tests for a prefix without
  // searching the whole text.
  EXPECT_EQ(result.out.rfind("Usage: lexidrift-batch", 0), 0u);
  EXPECT_NE(result.out.find("--lag TEXT"), std::string::npos);
  EXPECT_NE(result.out.find("written as \\t, \\r, \\n and \\\\."), std::string::npos);

  result = Batch({"--version"});
  EXPECT_EQ(result.exitStatus, 0);
  // The version is joined as a neighbouring literal, so the build must define LEXIDRIFT_VERSION as
  // a quoted string.
  EXPECT_EQ(result.out, "lexidrift-batch " LEXIDRIFT_VERSION "\n");
}

// An empty list, or one of blank lines only, is a successful run over zero files. That differs
// from giving neither a list nor a path, which is a usage error.
TEST(BatchCommand, AnEmptyListIsDone) {
  TempDir dir;
  for (const std::string_view list : {"", "\n\r\n\n"}) {
    const ProgramResult result = Batch({"--list", dir.Write("list", list)});
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.out, "Done!\n");
  }
}

TEST(BatchCommand, TheListComesFromStandardInputOrAPipe) {
  TempDir dir;
  const std::string a = dir.Write("a.txt", "x y");
  const std::string b = dir.Write("b.txt", "x");
  for (const char* list : {"-", "/dev/stdin"}) {
    SCOPED_TRACE(list);
    ProgramOptions options;
    // The same rules as for a list on disk: the byte order mark and the blank line go, and the
    // final CR ends the last path without adding an empty one.
    options.input = "\xEF\xBB\xBF" + a + "\r\n\n" + b + "\r";
    const ProgramResult result = Batch({"--summary", "--lag", "1", "--list", list}, options);
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(result.out, "path\twords\ttrials\tmattr\thapax_ratio\n" + a +
                              "\t2\t2\t1.0000000000\t1.0000000000\n" + b +
                              "\t1\t1\t1.0000000000\t1.0000000000\n");
  }
}

TEST(BatchCommand, TablesWritePathsLosslesslyInBothFormats) {
  TempDir dir;
  // A Unix file name may hold any byte but the slash and NUL. This one has a tab, backslash, line
  // breaks, quote and control byte, then a well-formed e acute (C3 A9), then FF and ED A0 80,
  // which are not valid UTF-8.
  const std::string odd = dir.Write("a\tb\\c\nd\re\"\x01\xC3\xA9\xFF\xED\xA0\x80.txt", "x");
  const std::string folder = dir.path().string();
  struct Case {
    Strings options;
    std::string out;
  } const cases[] = {
      {{"--summary"},
       "path\twords\ttrials\tmattr\thapax_ratio\n" + folder +
           "/a\\tb\\\\c\\nd\\re\"\x01\xC3\xA9\xFF\xED\xA0\x80.txt\t1\t1\t1.0000000000\t1."
           "0000000000\n"},
      // Well-formed UTF-8 stays; each byte of an ill-formed sequence becomes a lone surrogate.
      {{"--summary", "--format", "jsonl"},
       "{\"path\":\"" + folder +
           "/a\\tb\\\\c\\nd\\r"
           "e\\\"\\u0001\xC3\xA9\\udcff\\udced\\udca0\\udc80.txt\",\"words\":1,\"trials\":1,"
           "\"mattr\":1.0000000000,\"hapax_ratio\":1.0000000000}\n"},
  };
  for (const Case& c : cases) {
    Strings arguments = c.options;
    arguments.insert(arguments.end(), {"--lag", "1", "--no-reports", odd});
    const ProgramResult result = Batch(arguments);
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.err, "Done!\n");
  }
}

TEST(BatchCommand, JsonLinesHoldTheMeasuresWithNullForNa) {
  TempDir dir;
  const std::string one = dir.Write("one.txt", "word");
  const ProgramResult tsv = Batch({"--measures", "--lag", "3", "--no-reports", one});
  const ProgramResult json =
      Batch({"--measures", "--format=jsonl", "--lag", "3", "--no-reports", one});
  ASSERT_EQ(json.exitStatus, 0) << json.err;
  const std::size_t lineEnd = tsv.out.find('\n');
  ASSERT_NE(lineEnd, std::string::npos) << tsv.out;
  const Strings header = Cells(std::string_view(tsv.out).substr(0, lineEnd));
  EXPECT_EQ(tsv.out.substr(0, lineEnd), MeasuresHeader());
  ASSERT_TRUE(tsv.out.ends_with('\n')) << tsv.out;
  const std::string line = tsv.out.substr(lineEnd + 1, tsv.out.size() - lineEnd - 2);
  const Named cells = ByName(header, line);
  EXPECT_EQ(cells, OneTokenCells(one, header));
  // The same object: the columns in the header's order, each number as in TSV, NA as null.
  std::string object = "{\"path\":\"" + one + "\"";
  for (std::size_t i = 1; i < header.size(); ++i) {
    const std::string& cell = cells.at(header[i]);
    object += ",\"" + header[i] + "\":" + (cell == "NA" ? "null" : cell);
  }
  EXPECT_EQ(json.out, object + "}\n");

  const std::pair<Strings, std::string> refused[] = {
      {{"--format", "csv", "--summary", one}, "--format must be tsv or jsonl, not \"csv\""},
      {{"--format", "jsonl", one}, "--format applies to --summary or --measures"}};
  for (const auto& [arguments, message] : refused) {
    const ProgramResult result = Batch(arguments);
    EXPECT_EQ(result.exitStatus, 2);
    EXPECT_EQ(result.err, "lexidrift-batch: " + message + "\n");
  }
  EXPECT_EQ(dir.FileNames(), Strings{"one.txt"});
}

// A series report of 6,000 bytes, written whole at its end, and one of 3.6 MB, whose full
// buffers are written while the text is read (on the writing thread): the write that fails is
// told, and named, either way.
#if !defined(_WIN32)  // limits, /dev/full and SIGPIPE: POSIX's
TEST(BatchCommand, AReportOverTheFileSizeLimitEndsTheRunWithItsReason) {
  const struct {
    int words;
    rlim_t limit;
  } cases[] = {{2000, 4096}, {1'200'000, 1'500'000}};
  for (const auto& [count, limit] : cases) {
    SCOPED_TRACE(count);
    TempDir dir;
    std::string words;
    for (int i = 0; i < count; ++i) words += "w ";
    const std::string text = dir.Write("t.txt", words);  // L = 1: 3 bytes a word
    ProgramOptions options;
    options.limits = {{RLIMIT_FSIZE, limit}};
    const ProgramResult result = Batch({"--lag", "1", text}, options);
    EXPECT_EQ(result.signal, 0) << "killed by SIGXFSZ";
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.err, "lexidrift-batch: Cannot write file \"" + (dir / "t_1_LXTYPE.txt") +
                              "\". File too large.\n");
    // The distributions come first and are in place; nothing else is left.
    EXPECT_EQ(dir.FileNames(), (Strings{"t.txt", "t_1_LXHAPXDist.txt", "t_1_LXTYPEDist.txt"}));
  }
}

TEST(BatchCommand, LargeDistributionReportsAreAWarningAndTheRunGoesOn) {
  // 12 GB of distributions: the warning comes first, then the run writes them, here until the
  // file size limit stops it.
  TempDir dir;
  const std::string text = dir.Write("t.txt", "one two");
  ProgramOptions options;
  options.limits = {{RLIMIT_FSIZE, 4096}};
  const ProgramResult result = Batch({"--lag", "2000000000", text}, options);
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.err,
            "lexidrift-batch: warning: The distribution reports will take 12.0 GB: two for the "
            "text, of L + 1 = 2000000001 lines each.\n"
            "lexidrift-batch: Cannot write file \"" +
                (dir / "t_2000000000_LXTYPEDist.txt") + "\". File too large.\n");
}

TEST(BatchCommand, ReportsReplacedWithinTheRunAreAWarningAndTheRunGoesOn) {
  TempDir dir;
  const std::string earlier = dir.Write("ca01", "one two");
  const std::string later = dir.Write("ca02", "x y z");
  const ProgramResult result = Batch({"--lag", "2", earlier, later});
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.err, "lexidrift-batch: warning: The reports of \"" + earlier +
                            "\" are replaced by those of \"" + later +
                            "\", whose names are the same (\"" + (dir / "_2_LXTYPEDist.txt") +
                            "\").\n");
  EXPECT_EQ(ReadFile(dir / "_2_LXTYPE.txt"), "2\r\n2\r\n");  // the later text's
}

TEST(BatchCommand, AListTooLargeForMemoryIsAUsageErrorNamingIt) {
  if (kAddressSanitizer)
    GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit";
  TempDir dir;
  const std::string list = dir / "list";
  // resize_file needs an existing file, so an empty one is made first and then grown.
  dir.Write("list", "");
  std::filesystem::resize_file(list, std::uintmax_t{1} << 29);  // a 512 MiB line of NULs, sparse
  ProgramOptions options;
  // 300 MiB of address space is enough for the program to start but cannot hold the 512 MiB line,
  // which has no break where it could be split.
  options.limits = {{RLIMIT_AS, rlim_t{300} << 20}};
  const ProgramResult result = Batch({"--list", list, "x.txt"}, options);
  // No signal means the failed allocation was caught, not left to abort the process. The path
  // x.txt does not exist either, but the list is read first, so the error is about the list.
  EXPECT_EQ(result.signal, 0);
  EXPECT_EQ(result.exitStatus, 2);
  EXPECT_EQ(result.err,
            "lexidrift-batch: --list: Cannot read file \"" + list + "\". Out of memory\n");
}

TEST(BatchCommand, AFailedWriteToStandardOutputIsAnError) {
  TempDir dir;
  const std::string a = dir.Write("a.txt", "one two");
  struct Case {
    Strings arguments;
    Output output;
    std::string reason;
  } const cases[] = {
      {{a}, Output::DevFull, "No space left on device"},
      {{"--summary", a, a}, Output::DevFull, "No space left on device"},
      {{"--help"}, Output::DevFull, "No space left on device"},
      {{a}, Output::Closed, "Bad file descriptor"},
      {{"--version"}, Output::Closed, "Bad file descriptor"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.front() + " " + c.reason);
    ProgramOptions options;
    options.output = c.output;
    const ProgramResult result = Batch(c.arguments, options);
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.err, "lexidrift-batch: cannot write to standard output: " + c.reason + "\n");
  }
  // With standard output closed a report could take its descriptor: the run stops first.
  TempDir closedDir;
  const std::string b = closedDir.Write("b.txt", "one two");
  ProgramOptions closed;
  closed.output = Output::Closed;
  EXPECT_EQ(Batch({b}, closed).exitStatus, 1);
  EXPECT_EQ(closedDir.FileNames(), Strings{"b.txt"});

  // A reader that went away ends the command by SIGPIPE, as it ends other Unix tools.
  ProgramOptions options;
  options.output = Output::BrokenPipe;
  EXPECT_EQ(Batch({"--summary", a}, options).signal, SIGPIPE);
}

#endif

}  // namespace
}  // namespace lexidrift

namespace lexidrift {
namespace {

// --growth-step writes the fifth report and changes none of the four; --log-base names the
// log-based columns in both formats, and --measures=all adds the later measures after the 22.
TEST(BatchCommand, GrowthAndLogBaseReachTheRun) {
  TempDir dir;
  const std::string text = dir.Write("t.txt", "a b a c b d a e");
  ASSERT_EQ(Batch({"--lag", "3", text}).exitStatus, 0);
  std::vector<std::string> four;
  for (const ReportRow& report : kReports)
    four.push_back(ReadFile(ReportName(dir / "t_3", report.kind)));
  EXPECT_FALSE(std::filesystem::exists(dir / "t_3_LXGROWTH.txt"));
  const ProgramResult growth = Batch({"--lag", "3", "--growth-step", "3", text});
  ASSERT_EQ(growth.exitStatus, 0) << growth.err;
  EXPECT_EQ(ReadFile(dir / "t_3_LXGROWTH.txt"), "2\r\n4\r\n");  // after tokens 3 and 6
  for (std::size_t i = 0; i < kReports.size(); ++i) {
    EXPECT_EQ(ReadFile(ReportName(dir / "t_3", kReports[i].kind)), four[i]) << kReports[i].suffix;
  }

  const ProgramResult tsv =
      Batch({"--no-reports", "--measures=TTR,MaasA2,HonoreH,Evenness", "--log-base", "2", text});
  EXPECT_TRUE(
      tsv.out.starts_with("path\ttokens\ttypes\tTTR\tMaasA2_log2\tHonoreH_log2\tEvenness\n"))
      << tsv.out;
  const ProgramResult jsonl =
      Batch({"--no-reports", "--measures=MaasA2", "--log-base=10", "--format", "jsonl", text});
  EXPECT_NE(jsonl.out.find("\"MaasA2_log10\":"), std::string::npos) << jsonl.out;
  const ProgramResult all = Batch({"--no-reports", "--measures=all", text});
  EXPECT_TRUE(all.out.starts_with("path\ttokens\ttypes\t" + MeasureNames("\t", true) + "\n"))
      << all.out;
}

// Names whose control characters would drive a terminal (clear the screen, retitle the window)
// are shown with them visible there, in messages and in the table; through a pipe the bytes are
// as the formats say.
TEST(BatchCommand, ControlCharactersOfNamesAreVisibleOnATerminalOnly) {
  if (!std::filesystem::exists("/usr/bin/script")) GTEST_SKIP() << "needs script(1) for a terminal";
  TempDir dir;
  const std::string text = dir.Write("x\x1b[2Jy.txt", "a b");
  const std::string missing = (dir / "miss\x1b]0;owned\a.txt");
  const Strings arguments = {"--lag", "1", "--no-reports", "--summary", text, missing};
  std::string command = "'" LEXIDRIFT_BATCH "'";
  for (const std::string& argument : arguments) command += " '" + argument + "'";
  const ProgramResult terminal =
      test::RunProgram("/usr/bin/script", {"-q", "-e", "-c", command, "/dev/null"});
  EXPECT_EQ(terminal.exitStatus, 1);
  EXPECT_EQ(terminal.out.find('\x1b'), std::string::npos) << "a raw escape reached the terminal";
  EXPECT_EQ(terminal.out.find('\a'), std::string::npos) << "a raw bell reached the terminal";
  EXPECT_NE(terminal.out.find("lexidrift-batch: The file \"" + dir.path().string() +
                              "/miss\\x1b]0;owned\\x07.txt\" does not exist!"),
            std::string::npos)
      << terminal.out;
  const ProgramResult piped = Batch({"--lag", "1", "--no-reports", "--summary", text});
  EXPECT_EQ(piped.exitStatus, 0);
  EXPECT_NE(piped.out.find(text + "\t2\t"), std::string::npos) << "the bytes kept in a pipe";
  const ProgramResult shown = test::RunProgram(
      "/usr/bin/script",
      {"-q", "-e", "-c", "'" LEXIDRIFT_BATCH "' --lag 1 --no-reports --summary '" + text + "'",
       "/dev/null"});
  EXPECT_NE(shown.out.find(dir.path().string() + "/x\\x1b[2Jy.txt\t2\t"), std::string::npos)
      << shown.out;
}

}  // namespace
}  // namespace lexidrift
