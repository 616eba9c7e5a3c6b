// Each SIMD scan against its plain twin (Scans.h), in the ordinary build as in the scalar one:
// on bytes and units at the edges of what the scans look for, at every offset into a buffer and
// every length up to some blocks and a tail.

#include "core/Scans.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "tests/support/SeededRandom.h"

namespace lexidrift {
namespace {

// Where the scans' answers change: U+0000, the controls and the space, the ASCII letters' edges,
// the last ASCII byte and the first above it; as units, also the first unit past a byte.
constexpr std::array<char16_t, 26> kEdges = {
    0x00, 0x01, 0x09, 0x0A, 0x0D, 0x1F, 0x20, 0x21, u'0', u'@',  u'A',  u'Z',   u'[',
    u'`', u'a', u'z', u'{', 0x7E, 0x7F, 0x80, 0xC3, 0xFF, 0x100, 0x161, 0x7FFF, 0xFFFF};

// A buffer of `size` units, most of them letters so that blocks pass, the rest edges.
std::vector<char16_t> Units(std::mt19937_64& random, std::size_t size) {
  std::vector<char16_t> units(size);
  const std::size_t edgeShare = 1 + random() % 40;  // one in this many
  for (char16_t& unit : units) {
    unit = random() % edgeShare == 0 ? kEdges[random() % kEdges.size()]
                                     : static_cast<char16_t>(u'a' + random() % 26);
  }
  return units;
}

std::vector<unsigned char> Bytes(const std::vector<char16_t>& units) {
  return {units.begin(), units.end()};  // the byte edges are those below 0x100
}

TEST(Scans, FindingASpecialByteOrUnitAgreesWithThePlainLoop) {
  test::SeededRandom random;
  for (int round = 0; round < 2000; ++round) {
    const std::vector<char16_t> units = Units(random, 1 + random() % 80);
    const std::vector<unsigned char> bytes = Bytes(units);
    const std::size_t from = random() % units.size();
    const std::size_t to = from + random() % (units.size() - from + 1);
    ASSERT_EQ(scan::FindControlSpaceOrNonAscii(bytes.data() + from, bytes.data() + to),
              scan::FindControlSpaceOrNonAsciiPlain(bytes.data() + from, bytes.data() + to))
        << "round " << round;
    ASSERT_EQ(scan::FindControlOrSpace(units.data() + from, units.data() + to),
              scan::FindControlOrSpacePlain(units.data() + from, units.data() + to))
        << "round " << round;
  }
}

TEST(Scans, BlocksOfSixteenAgreeWithThePlainLoop) {
  test::SeededRandom random;
  int asciiBlocks = 0;
  int letterBlocks = 0;
  int lineBlocks = 0;
  int delimitedBlocks = 0;
  for (int round = 0; round < 20000; ++round) {
    const std::vector<char16_t> units = Units(random, 16 + random() % 16);
    const std::vector<unsigned char> bytes = Bytes(units);
    const std::size_t at = random() % (units.size() - 15);
    SCOPED_TRACE("round " + std::to_string(round));

    const bool ascii = scan::IsAsciiBlock(bytes.data() + at);
    ASSERT_EQ(ascii, scan::IsAsciiBlockPlain(bytes.data() + at));
    asciiBlocks += ascii;

    std::uint32_t letters = 0;
    std::uint32_t plainLetters = 0;
    const bool block = scan::AsciiLetterBlock(bytes.data() + at, letters);
    ASSERT_EQ(block, scan::AsciiLetterBlockPlain(bytes.data() + at, plainLetters));
    if (block) {
      ASSERT_EQ(letters, plainLetters);
    }
    letterBlocks += block;

    for (const unsigned char delimiter : {' ', '\t', '\n'}) {
      std::uint32_t delimiters = 0;
      std::uint32_t plainDelimiters = 0;
      const bool line = scan::LineBlock(bytes.data() + at, delimiter, delimiters);
      ASSERT_EQ(line, scan::LineBlockPlain(bytes.data() + at, delimiter, plainDelimiters));
      if (line) {
        ASSERT_EQ(delimiters, plainDelimiters);
      }
      lineBlocks += line;
      delimitedBlocks += line && delimiters != 0;
    }

    char packed[16] = {};
    char plainPacked[16] = {};
    const bool unitBlock = scan::AsciiLetterUnitBlock(units.data() + at, packed, letters);
    ASSERT_EQ(unitBlock,
              scan::AsciiLetterUnitBlockPlain(units.data() + at, plainPacked, plainLetters));
    if (unitBlock) {
      ASSERT_EQ(letters, plainLetters);
      ASSERT_EQ(std::string(packed, 16), std::string(plainPacked, 16));
    }
  }
  // Both answers came up often, so neither side went untested.
  EXPECT_GT(asciiBlocks, 1000);
  EXPECT_GT(letterBlocks, 1000);
  EXPECT_LT(letterBlocks, 19000);
  EXPECT_GT(delimitedBlocks, 200);
  EXPECT_LT(lineBlocks, 3 * 19000);
}

}  // namespace
}  // namespace lexidrift
