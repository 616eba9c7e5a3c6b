// The batch command over a corpus: texts on several jobs, reports under a folder of their own or
// none at all. Exact output, exit status and files on disk.

#include <gtest/gtest.h>
#if !defined(_WIN32)
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tests/support/Batch.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempDir.h"

namespace lexidrift {
namespace {

namespace fs = std::filesystem;
using test::Batch;
using test::ProgramOptions;
using test::ProgramResult;
using test::ReadFile;
using test::TempDir;
using Strings = std::vector<std::string>;

// Everything under `folder`, by path relative to it: a file's bytes, a link's target, "folder".
using Snapshot = std::map<std::string, std::string>;
// Paths come back relative to the folder, so snapshots of two runs can be compared entry by entry.
// The map keeps them sorted, whatever order the file system lists them in.
Snapshot Take(const fs::path& folder) {
  Snapshot snapshot;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    const std::string name = fs::relative(entry.path(), folder).string();
    // Links are tested first because is_directory and reading both follow them: a link to a folder
    // would pass for a folder, and one to /dev/full would be read as zero bytes without end.
    if (entry.is_symlink()) {
      snapshot[name] = "link to " + fs::read_symlink(entry.path()).string();
    } else if (entry.is_directory()) {
      snapshot[name] = "folder";
    } else {
      snapshot[name] = ReadFile(entry.path().string());
    }
  }
  return snapshot;
}

// Removes what a run added under `folder`, so that the next run starts where this one did.
void Restore(const fs::path& folder, const Snapshot& before) {
  // Paths are gathered before anything is deleted, so the iterator never walks a tree that is
  // changing under it. Only additions are undone: a file that was there before and has been
  // changed or removed stays so.
  std::vector<fs::path> added;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (!before.contains(fs::relative(entry.path(), folder).string())) added.push_back(entry);
  }
  // An added folder is listed along with its contents, so later paths may already be gone.
  // remove_all returns 0 for those instead of throwing.
  for (const fs::path& path : added) fs::remove_all(path);
}

// A text of `words` words from a small vocabulary, different for each `seed`.
std::string Words(std::size_t words, unsigned seed) {
  std::string text;
  // The same seed gives the same text on every run: the product wraps in 32 bits, then the state
  // advances modulo 2^64. Seed 0 still starts from 1, thanks to the added one.
  std::uint64_t state = seed * 2654435761u + 1;
  for (std::size_t i = 0; i < words; ++i) {
    state = state * 6364136223846793005u + 1442695040888963407u;
    // The low bits of such a generator repeat after short periods, so the upper 31 are used. The
    // vocabulary has 20 to 69 words: seed 3 draws from w0 to w22.
    text += "w" + std::to_string((state >> 33) % (20 + seed % 50));
    // Each twelfth word ends a line, and the last word has a separator after it too. Zero words
    // give an empty text.
    text += i % 12 == 11 ? "\n" : " ";
  }
  return text;
}

// For each case the run with one job is the reference, and those with two and three jobs must
// match its exit status, both output streams and every file on disk. Whether the reference itself
// succeeds is not asserted, since some cases put an obstacle in the way.
TEST(CorpusRun, JobsGiveWhatOneJobGivesByteForByte) {
  TempDir dir;
  const fs::path corpus = dir.path() / "corpus";
  fs::create_directory(corpus);
  Strings texts;
  for (unsigned i = 0; i < 40; ++i) {
    // Lengths jump between 10 and 309 words, so texts next to each other take different amounts of
    // work: text 8 has 10 + 296 = 306 words, text 9 has 10 + 33 = 43.
    std::string text = Words(10 + (i * 37) % 300, i);
    if (i == 7) text = Words(260'000, i);  // a long text among short ones, cut on its own thread
    // A text without any words has to keep its place among the others as well.
    if (i == 12) text.clear();
    const std::string name = "text" + std::to_string(i) + ".txt";
    texts.push_back(dir.Write("corpus/" + name, text));
  }
  const std::string list = dir.Write("list", [&] {
    std::string lines;
    for (const std::string& text : texts) lines += text + "\n";
    return lines;
  }());

  // One set of extra arguments, with an optional obstacle. An empty std::function tests as false,
  // so cases without an obstacle skip that step.
  struct Case {
    const char* name;
    Strings arguments;
    std::function<void()> obstacle;  // put in place before the runs
  } const cases[] = {
      {"reports", {}, {}},
      {"summary", {"--summary"}, {}},
      {"measures without reports", {"--measures", "--no-reports"}, {}},
      {"reports under a folder", {"--measures", "--reports", dir / "out"}, {}},
      {"a report name taken by a folder in the middle",
       {"--summary"},
       [&] { fs::create_directory(corpus / "text20_5_LXHAPXDist.txt"); }},
      {"a full disk in the middle",
       {"--measures"},
       [&] { fs::create_symlink("/dev/full", corpus / "text25_5_LXTYPE.txt"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.obstacle) c.obstacle();
    // Taken after the obstacle is in place, so that Restore counts it as part of the starting
    // state and keeps it for all three runs.
    const Snapshot before = Take(dir.path());
    Strings arguments = {"--lag", "5", "--list", list};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    std::optional<ProgramResult> one;
    Snapshot oneFiles;
    for (const char* jobs : {"1", "2", "3"}) {
      SCOPED_TRACE(std::string("--jobs ") + jobs);
      Strings withJobs = arguments;
      withJobs.insert(withJobs.end(), {"--jobs", jobs});
      const ProgramResult result = Batch(withJobs);
      // The files must be recorded before Restore deletes the new ones. Restoring after every run
      // keeps a later run from passing on reports that an earlier one left.
      const Snapshot files = Take(dir.path());
      Restore(dir.path(), before);
      // The first pass, with one job, only fills the reference and has nothing to compare with
      // yet.
      if (!one) {
        one = result;
        oneFiles = files;
        continue;
      }
      EXPECT_EQ(result.exitStatus, one->exitStatus);
      EXPECT_EQ(result.out, one->out);
      EXPECT_EQ(result.err, one->err);
      // Compared inside EXPECT_TRUE so that a difference prints one short message, not the bytes
      // of every file in both snapshots.
      EXPECT_TRUE(files == oneFiles) << "the files differ";
    }
  }
}

// Relative paths keep their folders under the report folder. Paths that climb out of the working
// folder, and full ones, are placed there by their full path, so no report can land outside it.
TEST(CorpusRun, ReportsUnderAFolderKeepRelativeFoldersAndFullPathsAndNeverLeaveIt) {
  TempDir dir;
  fs::create_directories(dir.path() / "work/sub");
  fs::create_directories(dir.path() / "elsewhere");
  dir.Write("work/sub/a.txt", "a b a c");
  dir.Write("work/b.txt", "a b a c");
  const std::string climbing = dir.Write("elsewhere/c.txt", "a b a c");
  const std::string absolute = dir.Write("elsewhere/d.txt", "a b a c");
  const std::string out = dir / "out";
  ProgramOptions inWork;
  inWork.workingFolder = dir / "work";
  // Four ways to name a text: in a subfolder, through a ".." that stays inside the working folder,
  // through one that leaves it, and by full path. The report folder's own trailing slash must make
  // no difference.
  const ProgramResult result = Batch({"--lag", "3", "--reports", out + "/", "sub/a.txt",
                                      "./sub/../b.txt", "../elsewhere/c.txt", absolute},
                                     inWork);
  ASSERT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_EQ(result.out, "Done!\n");
  // Joined as strings on purpose: the / operator of fs::path drops its left side when the right
  // side is a full path.
  const std::string under = out + dir.path().string();  // a full path, under the folder
  for (const std::string& base :
       {out + "/sub/a_3", out + "/b_3", under + "/elsewhere/c_3", under + "/elsewhere/d_3"}) {
    // With a lag of 3 the four words "a b a c" give 4 - 3 + 1 = 2 windows: "a b a" holds 2
    // different words and "b a c" holds 3.
    EXPECT_EQ(ReadFile(base + "_LXTYPE.txt"), "2\r\n3\r\n") << base;
    EXPECT_EQ(ReadFile(base + "_LXHAPXDist.txt").substr(0, 20), "Number of trials :\t2") << base;
  }
  // Nothing was written next to the texts.
  std::size_t files = 0;
  // The four regular files expected are the input texts themselves; one more would be a report
  // written beside its text.
  for (const char* folder : {"work", "elsewhere"}) {
    for (const auto& entry : fs::recursive_directory_iterator(dir.path() / folder)) {
      files += entry.is_regular_file();
    }
  }
  EXPECT_EQ(files, 4u);

  // A report under the folder that is an input, through a hard link: nothing is written.
  fs::remove(under + "/elsewhere/d_3_LXTYPE.txt");
  // The report of d.txt is now the same file on disk as the input c.txt under an unrelated name,
  // so comparing paths alone would not reveal the collision. The old report had to be removed
  // first, because create_hard_link fails when the name exists.
  fs::create_hard_link(climbing, under + "/elsewhere/d_3_LXTYPE.txt");
  const auto before = Take(out);
  const ProgramResult collision = Batch({"--lag", "3", "--reports", out, climbing, absolute});
  EXPECT_EQ(collision.exitStatus, 1);
  EXPECT_EQ(collision.err, "lexidrift-batch: The report \"" + under + "/elsewhere/d_3_LXTYPE.txt" +
                               "\" would replace the input file \"" + climbing +
                               "\". The procedure will be terminated.\n");
  EXPECT_EQ(Take(out), before);

  // A folder that cannot be made ends the run where the text's reports would begin.
  const std::string file = dir.Write("file", "");
  // Here the report folder's name belongs to a regular file, so no folder can be made beneath it.
  const ProgramResult blocked = Batch({"--lag", "3", "--reports", file, absolute});
  EXPECT_EQ(blocked.exitStatus, 1);
  EXPECT_EQ(blocked.err, "lexidrift-batch: Cannot create folder \"" + file + dir.path().string() +
                             "/elsewhere\". Not a directory.\n");
}

// The run without reports goes first, while the folder holds just the two inputs. The second run
// then shows that the same arguments do write reports, with the same standard output.
TEST(CorpusRun, NoReportsWritesNothingAndPrintsTheSameLines) {
  TempDir dir;
  const std::string a = dir.Write("a.txt", "a b a c");
  const std::string b = dir.Write("b.txt", Words(500, 3));
  const ProgramResult none = Batch({"--lag", "3", "--no-reports", "--measures", a, b});
  ASSERT_EQ(none.exitStatus, 0) << none.err;
  EXPECT_EQ(dir.FileNames(), (Strings{"a.txt", "b.txt"}));
  const ProgramResult written = Batch({"--lag", "3", "--measures", a, b});
  EXPECT_EQ(none.out, written.out);
  // Two inputs, and four reports for each of them.
  EXPECT_EQ(dir.FileNames().size(), 2u + 8u);

  // Exit status 2 marks a command line that is refused, as opposed to 1 for a run that fails on
  // its files.
  const ProgramResult both = Batch({"--no-reports", "--reports", dir / "out", a});
  EXPECT_EQ(both.exitStatus, 2);
  EXPECT_EQ(both.err, "lexidrift-batch: --reports and --no-reports exclude each other\n");
}

// Texts inside JSON Lines give what the same texts give as files: the same lines in the table
// (named by id or PATH:LINE), the same reports, with any number of jobs.
TEST(CorpusRun, JsonLinesTextsAreMeasuredAsTheSameTextsInFiles) {
  TempDir dir;
  struct Text {
    std::string json;  // the line's value at "text", as JSON
    std::string utf8;  // what it holds
    std::string id;    // the line's "id", as JSON
    std::string name;  // the table's name for it
  } const texts[] = {
      {R"("a b a c a")", "a b a c a", R"("first")", "first"},
      {R"("caf\u00e9 \ud83d\ude00 caf\u00e9 x \ud83d\ude00")",
       "caf\xC3\xA9 \xF0\x9F\x98\x80 caf\xC3\xA9 x \xF0\x9F\x98\x80", "2", "2"},
      {R"("tab\there \"q\" a\\b\n\ntab")", "tab\there \"q\" a\\b\n\ntab", R"("a/b")", "a/b"},
      {R"("")", "", R"(".hidden")", ".hidden"},
      {R"("w1 w2 w1 w3 w4 w1")", "w1 w2 w1 w3 w4 w1", R"("%41")", "%41"},
  };
  std::string lines;
  Strings files;
  for (std::size_t i = 0; i < std::size(texts); ++i) {
    const Text& t = texts[i];
    // Lines alternate between a compact form ending in LF and a spaced one with the keys swapped,
    // an extra key and CRLF, so none of these may affect the result.
    lines += i % 2 == 0 ? R"({"id":)" + t.id + R"(,"text":)" + t.json + "}\n"
                        : R"({ "text" : )" + t.json + R"(, "id": )" + t.id + ", \"n\": [1]}\r\n";
    files.push_back(dir.Write("t" + std::to_string(i) + ".txt", t.utf8));
  }
  // Dropping one character removes the whole break only because the fifth and last line ends in a
  // bare LF. With an even number of texts the last line would end in CRLF and keep its CR.
  const std::string jsonl =
      dir.Write("texts.jsonl", lines.substr(0, lines.size() - 1));  // no final break
  const Strings common = {"--lag", "3", "--measures"};

  Strings fromFiles = common;
  fromFiles.insert(fromFiles.end(), {"--reports", dir / "files"});
  fromFiles.insert(fromFiles.end(), files.begin(), files.end());
  const ProgramResult byFile = Batch(fromFiles);
  ASSERT_EQ(byFile.exitStatus, 0) << byFile.err;
  // The expected table is that of the file run with each path replaced by the text's name, so
  // every number must agree. A path absent from the table makes replace throw, which fails the
  // test.
  std::string expected = byFile.out;
  for (std::size_t i = 0; i < std::size(texts); ++i) {
    const std::size_t at = expected.find(files[i]);
    expected.replace(at, files[i].size(), texts[i].name);
  }

  for (const char* jobs : {"1", "3"}) {
    SCOPED_TRACE(jobs);
    Strings arguments = common;
    arguments.insert(arguments.end(), {"--jobs", jobs, "--jsonl-text", "text", "--jsonl-id", "id",
                                       "--reports", dir / "jsonl", jsonl});
    const ProgramResult result = Batch(arguments);
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(result.out, expected);
    // The table has standard output to itself, so the closing line goes to the error stream; in a
    // run without a table it is on standard output.
    EXPECT_EQ(result.err, "Done!\n");
    // Each text's reports, named by its id made safe, under a folder named by the file.
    const std::string under = dir / "jsonl" + dir.path().string() + "/texts.jsonl/";
    // A slash would open a subfolder and a leading dot would hide the file, so both are escaped.
    // The percent sign is escaped too, which keeps ids apart: "a/b" becomes a%2Fb, while an id
    // spelled "a%2Fb" would become a%252Fb.
    const std::string safe[] = {"first", "2", "a%2Fb", "%2Ehidden", "%2541"};
    for (std::size_t i = 0; i < std::size(texts); ++i) {
      for (const char* suffix : {"_3_LXTYPE.txt", "_3_LXHAPXDist.txt"}) {
        EXPECT_EQ(ReadFile(under + safe[i] + suffix),
                  ReadFile(dir / "files" + dir.path().string() + "/t" + std::to_string(i) + suffix))
            << safe[i] << suffix;
      }
    }
    // Cleared so that the run with three jobs is judged by its own reports, not by those of the
    // run before.
    fs::remove_all(dir / "jsonl");
  }

  // Without an id a text is PATH:LINE, its reports named by the line number.
  const ProgramResult byLine =
      Batch({"--lag", "3", "--summary", "--jsonl-text", "text", "--no-reports", jsonl, jsonl});
  ASSERT_EQ(byLine.exitStatus, 0) << byLine.err;
  std::string names;
  // Skips the header, then takes the first column of each row. The last row must end in a line
  // break, or npos + 1 would wrap to 0 and start the scan again.
  for (std::size_t start = byLine.out.find('\n') + 1; start < byLine.out.size();
       start = byLine.out.find('\n', start) + 1) {
    names += byLine.out.substr(start, byLine.out.find('\t', start) - start) + " ";
  }
  std::string expectedNames;
  // The same file is given twice, and line numbers start again at 1 for the second copy.
  for (int copy = 0; copy < 2; ++copy) {
    for (std::size_t line = 1; line <= std::size(texts); ++line) {
      expectedNames += jsonl + ":" + std::to_string(line) + " ";
    }
  }
  EXPECT_EQ(names, expectedNames);
}

// A line that holds no text ends the run there, as a file that cannot be read does: the texts
// before it are done, nothing after it is.
TEST(CorpusRun, AJsonLinesLineWithoutItsTextEndsTheRunNamingIt) {
  TempDir dir;
  const std::string good = R"({"text":"a b a"})";
  // Rows counts the lines before the faulty one, which must still be in the table. In the cases
  // with a good line after the fault, that line must not show up, even when a second job is there
  // to take it.
  struct Case {
    const char* name;
    std::string bytes;
    std::string reason;  // as the message ends; empty: done
    std::size_t rows;    // texts done
  } const cases[] = {
      {"an empty file", "", "", 0},
      {"a final line break", good + "\n", "", 1},
      {"no key", good + "\n" + R"({"txt":"a"})" + "\n" + good, "Line 2: \"text\" is missing.", 1},
      {"a number at the key", R"({"text":12})", "Line 1: \"text\" is not a string.", 0},
      {"null at the key", good + "\n" + R"({"text":null})",
       "Line 2: \"text\" is null, not a string.", 1},
      {"an array", "[\"a\"]", "Line 1: not a JSON object.", 0},
      {"an empty line", good + "\n\n" + good, "Line 2: an empty line, not a JSON object.", 1},
      {"a truncated last line", good + "\n" + R"({"text":"a b)",
       "Line 2: not valid JSON: A string is opened, but never closed.", 1},
      {"a lone surrogate", R"({"text":"\ud800"})",
       "Line 1: the text holds an unpaired surrogate (\\ud800), which has no UTF-8 form.", 0},
      {"bytes that are not UTF-8", "{\"text\":\"\xFF\"}",
       "Line 1: not valid JSON: The input is not valid UTF-8.", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.Write("texts.jsonl", c.bytes);
    for (const char* jobs : {"1", "2"}) {
      const ProgramResult result = Batch({"--summary", "--jobs", jobs, "--lag", "2", "--jsonl-text",
                                          "text", "--no-reports", path});
      // The header is expected in every case, even when no text gets done.
      std::string rows = "path\twords\ttrials\tmattr\thapax_ratio\n";
      for (std::size_t row = 1; row <= c.rows; ++row) {
        // "a b a" has 3 words and, with a lag of 2, the 2 windows "a b" and "b a". Both words of
        // each window differ and occur once there, so both ratios are 1.
        rows += path + ":" + std::to_string(row) + "\t3\t2\t1.0000000000\t1.0000000000\n";
      }
      EXPECT_EQ(result.out, rows);
      if (c.reason.empty()) {
        EXPECT_EQ(result.exitStatus, 0);
        EXPECT_EQ(result.err, "Done!\n");
      } else {
        EXPECT_EQ(result.exitStatus, 1);
        EXPECT_EQ(result.err,
                  "lexidrift-batch: Cannot read file \"" + path + "\". " + c.reason + "\n");
      }
    }
  }

  // Two ids that name the same reports; JSON Lines without a place for reports.
  const std::string twice = dir.Write("twice.jsonl", R"({"id":"x","text":"a"})"
                                                     "\n"
                                                     R"({"id":"x","text":"b"})");
  // Reports are named by id, so the second "x" would overwrite the reports of the first. The run
  // is refused with both lines named.
  const ProgramResult result =
      Batch({"--jsonl-text", "text", "--jsonl-id", "id", "--reports", dir / "out", twice});
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.err, "lexidrift-batch: Cannot read file \"" + twice +
                            "\". Line 2: its id names the reports of line 1 too.\n");
  const ProgramResult noPlace = Batch({"--jsonl-text", "text", twice});
  EXPECT_EQ(noPlace.exitStatus, 2);
  EXPECT_EQ(noPlace.err,
            "lexidrift-batch: texts in JSON Lines need --reports DIR or --no-reports\n");
}

// Shards split the list with no coordination: together they hold every text once.
TEST(CorpusRun, ShardsTogetherGiveWhatOneRunGives) {
  TempDir dir;
  // Blank lines at the start and between the paths must not count as texts; if they did, the
  // shards would hold other rows than those expected below.
  std::string list = "\n";
  std::string jsonl;
  for (unsigned i = 0; i < 10; ++i) {
    const std::string text = Words(5 + i * 7, i);
    list += dir.Write("t" + std::to_string(i) + ".txt", text) + "\n\n";
    std::string escaped = text;
    // Only line breaks need escaping, as Words makes no quotes or backslashes. The search resumes
    // at the backslash just inserted, and since the letter after it is no line break, the loop
    // moves on and ends.
    for (std::size_t at = 0; (at = escaped.find('\n', at)) != std::string::npos;) {
      escaped.replace(at, 1, "\\n");
    }
    jsonl += R"({"text":")" + escaped + "\"}\n";
  }
  const std::string listFile = dir.Write("list", list);
  const std::string jsonlFile = dir.Write("texts.jsonl", jsonl);
  for (const Strings& input :
       {Strings{"--list", listFile}, Strings{"--jsonl-text", "text", jsonlFile}}) {
    SCOPED_TRACE(input.back());
    Strings arguments = {"--lag", "4", "--summary", "--no-reports"};
    arguments.insert(arguments.end(), input.begin(), input.end());
    const ProgramResult whole = Batch(arguments);
    ASSERT_EQ(whole.exitStatus, 0) << whole.err;
    // Every shard prints the header again, so it is cut from each part and the merged text holds
    // rows only.
    const std::string header = whole.out.substr(0, whole.out.find('\n') + 1);
    std::string merged;
    for (const char* shard : {"1/3", "2/3", "3/3"}) {
      Strings withShard = arguments;
      withShard.insert(withShard.end(), {"--shard", shard});
      const ProgramResult part = Batch(withShard);
      ASSERT_EQ(part.exitStatus, 0) << part.err;
      ASSERT_TRUE(part.out.starts_with(header));
      merged += part.out.substr(header.size());
    }
    // Shard 1 holds the 1st, 4th, 7th and 10th text: list order comes back row by row.
    const auto rowsOf = [](const std::string& table) {
      std::vector<std::string> lines;
      for (std::size_t start = 0, end; (end = table.find('\n', start)) != std::string::npos;
           start = end + 1) {
        lines.push_back(table.substr(start, end - start));
      }
      return lines;
    };
    const std::vector<std::string> all = rowsOf(whole.out.substr(header.size()));
    const std::vector<std::string> shards = rowsOf(merged);
    // Checked with ASSERT because the loop below reads ten rows by index.
    ASSERT_EQ(shards.size(), 10u);
    // Shard K of N takes the texts whose index from 0 leaves K - 1 when divided by N: shard 2 has
    // 1, 4 and 7, shard 3 has 2, 5 and 8. Entry i is the place in the whole run of row i of the
    // merged shards.
    const std::size_t order[] = {0, 3, 6, 9, 1, 4, 7, 2, 5, 8};
    for (std::size_t i = 0; i < 10; ++i) EXPECT_EQ(shards[i], all[order[i]]) << i;
  }
  // In turn: K below 1, K above N, N of zero, no slash, characters after N, and no K.
  for (const char* refused : {"0/3", "4/3", "1/0", "1", "1/3x", "/3"}) {
    const ProgramResult result = Batch({"--shard", refused, jsonlFile});
    EXPECT_EQ(result.exitStatus, 2) << refused;
    EXPECT_EQ(result.err, "lexidrift-batch: --shard must be K/N with 1 <= K <= N, not \"" +
                              std::string(refused) + "\"\n");
  }
}

}  // namespace
}  // namespace lexidrift
