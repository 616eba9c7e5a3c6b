/*
 * Checks how the bytes of a text become lines of UTF-16: where lines split, where the text stops,
 * and which encoding is used. Tables of byte strings go through Decode, which runs DecodeLines
 * into a collector and hands back its lines for comparison. Generated byte sequences are instead
 * compared with the reference decoder under tests/reference. The last test goes through ReadText,
 * with a real file and with paths that cannot be read.
 */
#include "core/TextReader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lexidrift/RunErrors.h"
#include "tests/reference/PlainText.h"
#include "tests/reference/TextByTheRules.h"
#include "tests/support/Collectors.h"
#include "tests/support/TempDir.h"

namespace lexidrift {
namespace {

using Lines = std::vector<std::u16string>;
using namespace std::string_literals;

Lines Decode(std::string_view bytes, const AnsiCodepage& ansi = AnsiCodepage()) {
  LineCollector collector;
  DecodeLines(bytes, ansi, collector);
  return collector.lines;
}

// The bytes are a std::string because several cases hold NULs. Such a literal needs the s suffix:
// without it the conversion from a C string would stop at the first NUL and the case would test a
// shorter text.
struct DecodeCase {
  const char* name;
  std::string bytes;
  Lines lines;
};

TEST(DecodeLines, SplitsLinesAndEndsAtNul) {
  const DecodeCase cases[] = {
      {"empty text, no lines", "", {}},
      {"no break, one line", "a", {u"a"}},
      {"a final break starts no line", "a\n", {u"a"}},
      {"empty lines before the end stay", "a\n\n", {u"a", u""}},
      {"a lone break is one empty line", "\r\n", {u""}},
      {"LF, CR and CR LF each end a line", "a\nb\rc\r\nd", {u"a", u"b", u"c", u"d"}},
      {"CR CR LF is two breaks", "a\r\r\nb", {u"a", u"", u"b"}},
      {"LF CR is two breaks", "a\n\rb", {u"a", u"", u"b"}},
      {"text ends at the first NUL", "a\nb\0c\nd"s, {u"a", u"b"}},
      {"NUL right after a break", "a\n\0b"s, {u"a"}},
      {"NUL first gives nothing", "\0abc"s, {}},
  };
  for (const DecodeCase& c : cases) EXPECT_EQ(Decode(c.bytes), c.lines) << c.name;
}

TEST(DecodeLines, SplitsLinesAcrossChunkBoundaries) {
  // Lines far longer than one decoding chunk, and a CR LF pair split between two chunks.
  const std::string longLine(200000, 'x');
  std::string text = longLine + "\r\n" + "y";
  const std::size_t chunk = std::size_t{1} << 16;
  // With 65535 z's the CR is at index 65535, the last byte of a 65536-byte chunk, and the LF opens
  // the next one. A splitter that forgot the CR between chunks would give an extra empty line
  // before "w". The size is a constant of this test, so it has to follow the reader's chunk size
  // to keep hitting the boundary.
  std::string crAtChunkEnd(chunk - 1, 'z');
  crAtChunkEnd += "\r\nw";
  EXPECT_EQ(Decode(text), (Lines{std::u16string(200000, u'x'), u"y"}));
  EXPECT_EQ(Decode(crAtChunkEnd), (Lines{std::u16string(chunk - 1, u'z'), u"w"}));
}

TEST(DecodeLines, ChoosesTheEncodingByTheMark) {
  const DecodeCase cases[] = {
      {"UTF-8 mark skipped",
       "\xEF\xBB\xBF"
       "a\xC3\xA9",
       {u"a\u00e9"}},
      {"UTF-8 mark alone", "\xEF\xBB\xBF", {}},
      {"UTF-16LE",
       "\xFF\xFE"
       "a\0\xE9\0\n\0b\0"s,
       {u"a\u00e9", u"b"}},
      {"UTF-16BE",
       "\xFE\xFF"
       "\0a\x04\x10"s,
       {u"a\u0410"}},
      {"UTF-16 odd last byte ignored",
       "\xFF\xFE"
       "a\0b"s,
       {u"a"}},
      {"UTF-16 unpaired surrogates kept raw",
       "\xFF\xFE"
       "\x00\xD8"
       "a\0\x00\xDC"s,
       {u"\xD800"
        u"a"
        u"\xDC00"}},
      {"UTF-16 U+0000 ends the text",
       "\xFF\xFE"
       "a\0\0\0b\0"s,
       {u"a"}},
      {"a mark is checked before its file is long enough", "\xEF\xBB", {u"\uFFFD"}},
      {"UTF-16LE without a mark: the first zero byte ends it", "a\0b\0"s, {u"a"}},
  };
  for (const DecodeCase& c : cases) EXPECT_EQ(Decode(c.bytes), c.lines) << c.name;
}

TEST(DecodeLines, AfterTheUtf8MarkAnyIllFormedByteEmptiesTheText) {
  const char* const illFormed[] = {
      "\xFF",              // never in UTF-8
      "\xC3",              // truncated
      "\x80",              // stray continuation
      "\xC0\x80",          // overlong NUL
      "\xE0\x80\xAF",      // overlong
      "\xED\xA0\x80",      // encoded surrogate
      "\xF4\x90\x80\x80",  // above U+10FFFF
      "\xF8\x88\x80\x80\x80",
  };
  for (const char* bad : illFormed) {
    // The bad bytes come after a complete line of 5000 letters, so the empty result also shows
    // that good lines ahead of the error are dropped. The line feed after them is what leaves
    // "\xC3" truncated.
    const std::string text = "\xEF\xBB\xBF" + std::string(5000, 'a') + "\n" + bad + "\nb";
    EXPECT_EQ(Decode(text), Lines{}) << "bytes " << ::testing::PrintToString(std::string(bad));
  }
  // Ill-formed bytes after a NUL still count: the whole file is decoded before it is cut.
  EXPECT_EQ(Decode("\xEF\xBB\xBF"
                   "a\0\xFF"s),
            Lines{});
  EXPECT_EQ(Decode("\xEF\xBB\xBF"
                   "a\xF0\x9F\x98\x80"),
            (Lines{u"a\U0001F600"}));
}

TEST(DecodeLines, WithoutAMarkUtf8ReplacesEachMaximalIllFormedSubpart) {
  // A subpart is the longest start of a well-formed sequence. E2 82 could still become a
  // three-byte character, so it gives one U+FFFD. C0 starts nothing, and ED may not be followed by
  // A0, so in those cases each byte gives its own.
  const DecodeCase cases[] = {
      {"stray byte",
       "a\xFF"
       "b",
       {u"a\uFFFD"
        u"b"}},
      {"truncated sequence is one subpart",
       "a\xE2\x82"
       "b",
       {u"a\uFFFD"
        u"b"}},
      {"each stray continuation", "\x80\x80", {u"\uFFFD\uFFFD"}},
      {"overlong: each byte", "\xC0\xAF", {u"\uFFFD\uFFFD"}},
      {"surrogate: each byte", "\xED\xA0\x80", {u"\uFFFD\uFFFD\uFFFD"}},
      {"truncated at the end", "a\xF0\x9F\x98", {u"a\uFFFD"}},
      {"valid text untouched", "\xD0\x9C\xD0\xB8\xD1\x80", {u"\u041c\u0438\u0440"}},
  };
  for (const DecodeCase& c : cases) EXPECT_EQ(Decode(c.bytes), c.lines) << c.name;
}

// Every pair of bytes, and the three-byte starts around the edges of the table of well-formed
// sequences (and the UTF-8 mark among them), decode as the definition of UTF-8 says.
TEST(DecodeLines, WithoutAMarkUtf8IsDecodedByTheDefinition) {
  std::vector<std::string> texts;
  for (unsigned first = 0; first < 256; ++first) {
    for (unsigned second = 0; second < 256; ++second) {
      // The leading 'a' keeps pairs such as FF FE from standing at the start, where they would be
      // taken for a mark.
      texts.push_back({'a', static_cast<char>(first), static_cast<char>(second), 'b'});
    }
  }
  for (const unsigned lead : {0xE0u, 0xE1u, 0xEDu, 0xEFu, 0xF0u, 0xF1u, 0xF4u, 0xF5u}) {
    // Second bytes run from 0x70 to 0xCF, past both ends of the continuation range 0x80 to 0xBF.
    // The closing 0x80 completes a four-byte sequence, or is a stray byte after a complete
    // three-byte one.
    for (unsigned second = 0x70; second < 0xD0; ++second) {
      for (const unsigned third : {0x41u, 0x80u, 0xBFu, 0xC0u}) {
        texts.push_back({static_cast<char>(lead), static_cast<char>(second),
                         static_cast<char>(third), static_cast<char>(0x80), 'z'});
      }
    }
  }
  for (const std::string& text : texts) {
    // An assertion rather than an expectation, so the first mismatch ends the test instead of
    // reporting thousands of texts.
    ASSERT_EQ(Decode(text), LinesByTheRules(DecodeByTheRules(text, "")))
        << ::testing::PrintToString(text);
  }
}

TEST(DecodeLines, LegacyCodePageMapsEveryByte) {
  const auto cp1252 = AnsiCodepage::Find("windows-1252");
  ASSERT_TRUE(cp1252.has_value());
  // 0x80 is the euro sign, 0x8A S caron; 0x81 is undefined in the table and maps to U+0081.
  EXPECT_EQ(Decode("\x80\x8A\x81\xE9", *cp1252), (Lines{u"\u20ac\u0160\u0081\u00e9"}));
  // The UTF-8 mark still wins over the code page.
  EXPECT_EQ(Decode("\xEF\xBB\xBF\xC3\xA9", *cp1252), (Lines{u"\u00e9"}));
  const auto cp1251 = AnsiCodepage::Find("windows-1251");
  ASSERT_TRUE(cp1251.has_value());
  EXPECT_EQ(Decode("\xCC\xE8\xF0", *cp1251), (Lines{u"\u041c\u0438\u0440"}));
  // An unknown name gives an empty optional, not a default code page, so callers must check before
  // dereferencing.
  EXPECT_FALSE(AnsiCodepage::Find("no-such-code-page").has_value());
  EXPECT_FALSE(AnsiCodepage::Find("").has_value());
}

TEST(ReadText, ReadsARealFileAndNamesItWhenItCannot) {
  test::TempDir dir;
  const std::string path = dir.Write("text.txt", "\xEF\xBB\xBFone\r\ntwo\n");
  EXPECT_EQ(ReadText(path, AnsiCodepage()), (Lines{u"one", u"two"}));

  const std::string missing = dir / "missing.txt";
  // Caught by hand because the message is compared too; EXPECT_THROW would check the type alone.
  try {
    ReadText(missing, AnsiCodepage());
    ADD_FAILURE() << "no error for a missing file";
  } catch (const RunError& error) {
    EXPECT_EQ(std::string(error.what()),
              "Cannot open file \"" + missing + "\". No such file or directory");
  }
  const std::string underAFile = path + "/x.txt";
  EXPECT_THROW(ReadText(underAFile, AnsiCodepage()), RunError);
  // On Linux a directory can be opened for reading and fails only at the read, so this needs more
  // than a check of the open.
  EXPECT_THROW(ReadText(dir.path().string(), AnsiCodepage()), RunError);
}

}  // namespace
}  // namespace lexidrift
