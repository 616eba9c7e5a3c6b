#include "core/ReportFile.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#if !defined(_WIN32)
#include <sys/stat.h>
#endif

#include "core/ReportNameSafety.h"
#include "lexidrift/RunErrors.h"
#include "tests/support/Reports.h"
#include "tests/support/TempDir.h"

namespace lexidrift {
namespace {

using test::ReadFile;
using test::TempDir;

TEST(ReportFile, NumberLinesFromItsTableMatchPlainFormatting) {
  TempDir dir;
  const std::string path = dir / "numbers.txt";
  std::vector<std::uint64_t> values;
  for (std::uint64_t value = 0; value <= 20000; ++value) values.push_back(value);
  for (const std::uint64_t value : {std::uint64_t{99999}, std::uint64_t{1} << 32, UINT64_MAX}) {
    values.push_back(value);
  }
  ReportFile report(path);
  std::string expected;
  for (const std::uint64_t value : values) {
    report.Filled(ReportFile::PutNumberLine(report.Room(ReportFile::kMaxLineBytes), value));
    expected += std::to_string(value) + "\r\n";
  }
  report.Commit();
  EXPECT_EQ(ReadFile(path), expected);
}

#if !defined(_WIN32)
namespace fs = std::filesystem;

// Below the reports folder each folder is opened within the one above it and never through a
// link: a link, FIFO or file on the way is named or refused, missing folders are made, and
// nothing is made outside.
TEST(ReportFolderBelowReports, IsOpenedFolderByFolderWithoutFollowingLinks) {
  struct Case {
    const char* name;
    void (*plant)(const std::string& reports, const std::string& outside);
    const char* below;       // the folder opened, below the reports folder
    const char* unsafeAt;    // the name refused, below the reports folder (nullptr: none)
    const char* unsafeWhat;  // what it is said to be
    int error;               // else the errno, with `making`; 0: opened
  } const cases[] = {
      {"missing folders are made", [](const std::string&, const std::string&) {}, "a/b/", nullptr,
       nullptr, 0},
      {"a link at the first folder's name",
       [](const std::string& r, const std::string& o) {
         fs::create_directory_symlink(o, r + "/a");
       },
       "a/b/", "a", "a symbolic link", 0},
      {"a link at a deeper folder's name",
       [](const std::string& r, const std::string& o) {
         fs::create_directory(r + "/a");
         fs::create_directory_symlink(o, r + "/a/b");
       },
       "a/b/c/", "a/b", "a symbolic link", 0},
      {"a FIFO at a folder's name",
       [](const std::string& r, const std::string&) {
         ASSERT_EQ(::mkfifo((r + "/a").c_str(), 0666), 0);
       },
       "a/b/", "a", "a FIFO", 0},
      {"a regular file at a folder's name",
       [](const std::string& r, const std::string&) { std::ofstream(r + "/a") << "x"; }, "a/b/",
       nullptr, nullptr, ENOTDIR},
      {"a way up out of it", [](const std::string&, const std::string&) {}, "../outside/x/",
       nullptr, nullptr, EINVAL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string reports = dir.path().string() + "/reports";
    const std::string outside = dir.path().string() + "/outside";
    fs::create_directory(reports);
    fs::create_directory(outside);
    c.plant(reports, outside);
    std::optional<UnsafeReportName> unsafe;
    int error = 0;
    bool making = false;
    const platform::Handle folder =
        OpenReportFolder(reports, reports + "/" + c.below, unsafe, error, making);
    platform::Close(folder);
    EXPECT_EQ(folder != platform::kNoHandle, c.unsafeAt == nullptr && c.error == 0);
    if (c.unsafeAt != nullptr) {
      ASSERT_TRUE(unsafe.has_value());
      EXPECT_EQ(unsafe->path, reports + "/" + c.unsafeAt);
      EXPECT_EQ(unsafe->what, c.unsafeWhat);
    } else {
      EXPECT_FALSE(unsafe.has_value()) << unsafe->path;
    }
    if (c.error != 0) {
      EXPECT_EQ(error, c.error);
      EXPECT_TRUE(making);
    }
    if (folder != platform::kNoHandle) {
      EXPECT_TRUE(fs::is_directory(fs::symlink_status(reports + "/" + c.below)));
    }
    EXPECT_TRUE(fs::is_empty(outside)) << "something was made outside";
  }
}

// A report under the reports folder is created, named and renamed within the folder held open,
// never by its path: a folder swapped for a link to one outside after the report was begun, and
// a link planted at the report's own name meanwhile, lead nothing outside; the report lands in
// the folder that was opened, in the link's place.
TEST(ReportFile, UnderTheReportsFolderLinksSwappedInAfterTheCheckLeadNowhere) {
  TempDir dir;
  const std::string reports = dir.path().string() + "/reports";
  const std::string outside = dir.path().string() + "/outside";
  fs::create_directories(reports + "/texts");
  fs::create_directory(outside);
  const std::string victim = outside + "/a_3_LXTYPE.txt";
  std::ofstream(victim) << "precious\n";
  std::optional<UnsafeReportName> unsafe;
  int error = 0;
  bool making = false;
  const platform::Handle folder =
      OpenReportFolder(reports, reports + "/texts/", unsafe, error, making);
  ASSERT_NE(folder, platform::kNoHandle) << error;
  const std::string report = reports + "/texts/a_3_LXTYPE.txt";
  {
    ReportFile file(report, ReportFile::Links::Refused, folder);
    file.Append("1\r\n2\r\n");
    // Another user swaps the folder for a link, and plants one at the report's name.
    fs::rename(reports + "/texts", reports + "/held");
    fs::create_directory_symlink(outside, reports + "/texts");
    fs::create_symlink(victim, reports + "/held/a_3_LXTYPE.txt");
    file.Commit();
  }
  platform::Close(folder);
  EXPECT_EQ(ReadFile(victim), "precious\n");
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(outside)) {
    names.push_back(entry.path().filename().string());
  }
  EXPECT_EQ(names, std::vector<std::string>{"a_3_LXTYPE.txt"});
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(reports + "/held/a_3_LXTYPE.txt")));
  EXPECT_EQ(ReadFile(reports + "/held/a_3_LXTYPE.txt"), "1\r\n2\r\n");
}

// Whatever stands at a report's name below the reports folder when it is begun, other than a
// regular file, is refused with the message naming it, and nothing is written.
TEST(ReportFile, UnderTheReportsFolderOnlyARegularFileIsTakenAtTheName) {
  TempDir dir;
  const std::string reports = dir.path().string() + "/reports";
  fs::create_directory(reports);
  std::ofstream(dir.path().string() + "/victim") << "precious\n";
  fs::create_symlink(dir.path().string() + "/victim", reports + "/link.txt");
  ASSERT_EQ(::mkfifo((reports + "/fifo.txt").c_str(), 0666), 0);
  fs::create_directory(reports + "/folder.txt");
  int error = 0;
  const platform::Handle folder = platform::OpenFolder(reports, error);
  ASSERT_NE(folder, platform::kNoHandle);
  const auto message = [&](const std::string& name) {
    try {
      ReportFile file(reports + "/" + name, ReportFile::Links::Refused, folder);
      file.Append("x");
      file.Commit();
    } catch (const RunError& e) {
      return std::string(e.what());
    }
    return std::string("written");
  };
  EXPECT_EQ(message("link.txt"), "The reports folder holds \"" + reports +
                                     "/link.txt\", a symbolic link: no report is written "
                                     "through it. The procedure will be terminated.");
  EXPECT_EQ(message("fifo.txt"), "The reports folder holds \"" + reports +
                                     "/fifo.txt\", a FIFO: no report is written through it. "
                                     "The procedure will be terminated.");
  EXPECT_EQ(message("folder.txt"), FileErrorMessage("create", reports + "/folder.txt", EISDIR));
  EXPECT_EQ(message("new.txt"), "written");
  EXPECT_EQ(ReadFile(reports + "/new.txt"), "x");
  // No folder to write in: the reason why there is none.
  try {
    ReportFile file(reports + "/x/y.txt", ReportFile::Links::Refused, platform::kNoHandle, ENOTDIR);
    ADD_FAILURE() << "no report without its folder";
  } catch (const RunError& e) {
    EXPECT_EQ(std::string(e.what()), FileErrorMessage("create", reports + "/x/y.txt", ENOTDIR));
  }
  platform::Close(folder);
  EXPECT_EQ(ReadFile(dir.path().string() + "/victim"), "precious\n");
}
#endif

}  // namespace
}  // namespace lexidrift
