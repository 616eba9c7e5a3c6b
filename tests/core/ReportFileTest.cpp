#include "core/ReportFile.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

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

}  // namespace
}  // namespace lexidrift
