// The batch command over a corpus: texts on several jobs, reports under a folder of their own or
// none at all. Exact output, exit status and files on disk.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tests/support/RunProgram.h"
#include "tests/support/TempDir.h"

namespace lexidrift {
namespace {

namespace fs = std::filesystem;
using test::ProgramOptions;
using test::ProgramResult;
using test::ReadFile;
using test::TempDir;
using Strings = std::vector<std::string>;

ProgramResult Batch(const Strings& arguments, const ProgramOptions& options = {}) {
  return test::RunProgram(LEXIDRIFT_BATCH, arguments, options);
}

// Everything under `folder`, by path relative to it: a file's bytes, a link's target, "folder".
using Snapshot = std::map<std::string, std::string>;
Snapshot Take(const fs::path& folder) {
  Snapshot snapshot;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    const std::string name = fs::relative(entry.path(), folder).string();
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
  std::vector<fs::path> added;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (!before.contains(fs::relative(entry.path(), folder).string())) added.push_back(entry);
  }
  for (const fs::path& path : added) fs::remove_all(path);
}

// A text of `words` words from a small vocabulary, different for each `seed`.
std::string Words(std::size_t words, unsigned seed) {
  std::string text;
  std::uint64_t state = seed * 2654435761u + 1;
  for (std::size_t i = 0; i < words; ++i) {
    state = state * 6364136223846793005u + 1442695040888963407u;
    text += "w" + std::to_string((state >> 33) % (20 + seed % 50));
    text += i % 12 == 11 ? "\n" : " ";
  }
  return text;
}

TEST(CorpusRun, JobsGiveWhatOneJobGivesByteForByte) {
  TempDir dir;
  const fs::path corpus = dir.path() / "corpus";
  fs::create_directory(corpus);
  Strings texts;
  for (unsigned i = 0; i < 40; ++i) {
    std::string text = Words(10 + (i * 37) % 300, i);
    if (i == 7) text = Words(260'000, i);  // a long text among short ones, cut on its own thread
    if (i == 12) text.clear();
    const std::string name = "text" + std::to_string(i) + ".txt";
    texts.push_back(dir.Write("corpus/" + name, text));
  }
  const std::string list = dir.Write("list", [&] {
    std::string lines;
    for (const std::string& text : texts) lines += text + "\n";
    return lines;
  }());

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
      const Snapshot files = Take(dir.path());
      Restore(dir.path(), before);
      if (!one) {
        one = result;
        oneFiles = files;
        continue;
      }
      EXPECT_EQ(result.exitStatus, one->exitStatus);
      EXPECT_EQ(result.out, one->out);
      EXPECT_EQ(result.err, one->err);
      EXPECT_TRUE(files == oneFiles) << "the files differ";
    }
  }
}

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
  const ProgramResult result = Batch({"--lag", "3", "--reports", out + "/", "sub/a.txt",
                                      "./sub/../b.txt", "../elsewhere/c.txt", absolute},
                                     inWork);
  ASSERT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_EQ(result.out, "Done!\n");
  const std::string under = out + dir.path().string();  // a full path, under the folder
  for (const std::string& base :
       {out + "/sub/a_3", out + "/b_3", under + "/elsewhere/c_3", under + "/elsewhere/d_3"}) {
    EXPECT_EQ(ReadFile(base + "_LXTYPE.txt"), "2\r\n3\r\n") << base;
    EXPECT_EQ(ReadFile(base + "_LXHAPXDist.txt").substr(0, 20), "Number of trials :\t2") << base;
  }
  // Nothing was written next to the texts.
  std::size_t files = 0;
  for (const char* folder : {"work", "elsewhere"}) {
    for (const auto& entry : fs::recursive_directory_iterator(dir.path() / folder)) {
      files += entry.is_regular_file();
    }
  }
  EXPECT_EQ(files, 4u);

  // A report under the folder that is an input, through a hard link: nothing is written.
  fs::remove(under + "/elsewhere/d_3_LXTYPE.txt");
  fs::create_hard_link(climbing, under + "/elsewhere/d_3_LXTYPE.txt");
  const auto before = Take(out);
  const ProgramResult collision = Batch({"--lag", "3", "--reports", out, climbing, absolute});
  EXPECT_EQ(collision.exitStatus, 1);
  EXPECT_EQ(collision.err, "The report \"" + under + "/elsewhere/d_3_LXTYPE.txt" +
                               "\" would replace the input file \"" + climbing +
                               "\". The procedure will be terminated.\n");
  EXPECT_EQ(Take(out), before);

  // A folder that cannot be made ends the run where the text's reports would begin.
  const std::string file = dir.Write("file", "");
  const ProgramResult blocked = Batch({"--lag", "3", "--reports", file, absolute});
  EXPECT_EQ(blocked.exitStatus, 1);
  EXPECT_EQ(blocked.err, "Cannot create folder \"" + file + dir.path().string() +
                             "/elsewhere\". Not a directory.\n");
}

TEST(CorpusRun, NoReportsWritesNothingAndPrintsTheSameLines) {
  TempDir dir;
  const std::string a = dir.Write("a.txt", "a b a c");
  const std::string b = dir.Write("b.txt", Words(500, 3));
  const ProgramResult none = Batch({"--lag", "3", "--no-reports", "--measures", a, b});
  ASSERT_EQ(none.exitStatus, 0) << none.err;
  EXPECT_EQ(dir.FileNames(), (Strings{"a.txt", "b.txt"}));
  const ProgramResult written = Batch({"--lag", "3", "--measures", a, b});
  EXPECT_EQ(none.out, written.out);
  EXPECT_EQ(dir.FileNames().size(), 2u + 8u);

  const ProgramResult both = Batch({"--no-reports", "--reports", dir / "out", a});
  EXPECT_EQ(both.exitStatus, 2);
  EXPECT_EQ(both.err, "lexidrift-batch: --reports and --no-reports exclude each other\n");
}

}  // namespace
}  // namespace lexidrift
