/*
 * Checks how lines of text are cut into words in the input modes, and which UTF-16 units count as
 * word characters. Two tables drive most of it: one of single units put straight to IsWordChar,
 * and one of line lists with the exact words they must give. Each line list goes through a helper
 * that builds its own collector and cutter, so no case can affect the next. A further test pins
 * which index selects which mode, and that indexes outside the list give no mode.
 */
#include "lexidrift/InputModes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lexidrift/TextRules.h"
#include "tests/reference/WordCutter.h"
#include "tests/support/Collectors.h"

namespace lexidrift {
namespace {

using Words = std::vector<std::u16string>;

using test::WordCollector;

// Lines are passed without their line ends; the CR LF inside words of the delimited modes is added
// during cutting.
Words Cut(InputMode mode, const Words& lines) {
  // Declared before the cutter that is given it, so it is also destroyed after it.
  WordCollector collector;
  WordCutter cutter(mode, collector);
  for (const std::u16string& line : lines) cutter.Line(line);
  // The last word of a delimited mode stays open after a line, since the next line may lengthen
  // it: "a b" then "c" gives "a" and "b\r\nc\r\n". Only the end of the text can close it.
  cutter.End();
  return collector.words;
}

// Many rows sit on both sides of a range edge, such as U+02B8 and U+02B9, so a bound moved by one
// fails. The test takes no mode: fathatan counts as a word character here, though ArabicText drops
// it from words.
TEST(IsWordChar, FollowsTheWordCharacterTable) {
  struct Case {
    // One unit, not a whole character: both surrogate halves are false, which is why a character
    // outside the BMP separates words.
    char16_t unit;
    bool isWordChar;
    const char* why;
  } const cases[] = {
      {u'A', true, "ASCII letter"},
      {u'z', true, "ASCII letter"},
      {u'@', false, "before A"},
      {u'[', false, "after Z"},
      {u'0', false, "digit"},
      {u'\'', false, "apostrophe"},
      {u'-', false, "hyphen"},
      {u' ', false, "space"},
      {0x008A, true, "C1 unit"},
      {0x008B, false, "other C1 unit"},
      {0x009F, true, "C1 unit"},
      {0x00BF, false, "before Latin range"},
      {0x00C0, true, "Latin range start"},
      {0x00D7, false, "multiplication sign"},
      {0x00DF, true, "sharp s"},
      {0x00F7, false, "division sign"},
      {0x01C0, false, "click letters"},
      {0x01C3, false, "click letters"},
      {0x01C4, true, "after clicks"},
      {0x02B8, true, "Latin range end"},
      {0x02B9, false, "modifier letter"},
      {0x0301, false, "combining acute"},
      {0x037B, true, "Greek"},
      {0x0384, true, "Greek tonos"},
      {0x0481, true, "Cyrillic koppa"},
      {0x0482, false, "Cyrillic thousands sign"},
      {0x0489, false, "Cyrillic millions"},
      {0x0490, true, "Ukrainian ghe with upturn"},
      {0x049B, true, "Kazakh ka"},
      {0x04D9, true, "schwa"},
      {0x052F, true, "Cyrillic Supplement end"},
      {0x0531, false, "Armenian capital"},
      {0x0561, true, "Armenian small"},
      {0x0587, true, "Armenian ligature"},
      {0x05B0, false, "Hebrew point"},
      {0x05D0, true, "alef"},
      {0x05F1, true, "Yiddish ligature"},
      {0x0621, true, "hamza"},
      {0x0640, false, "tatweel"},
      {0x064B, true, "fathatan"},
      {0x065E, true, "Arabic mark"},
      {0x0660, false, "Arabic-Indic digit"},
      {0x0670, false, "superscript alef"},
      {0x0671, true, "alef wasla"},
      {0x0674, false, "high hamza"},
      {0x06D3, true, "yeh barree with hamza"},
      {0x06D4, false, "full stop"},
      {0x070F, true, "Syriac"},
      {0x07E4, true, "NKo end"},
      {0x07E5, false, "after NKo"},
      {0xD800, false, "high surrogate"},
      {0xDC00, false, "low surrogate"},
      {0xFFFD, false, "replacement character"},
  };
  for (const Case& c : cases) {
    // The cast makes the unit print as a hex number. EXPECT lets the loop go on, so one run
    // reports every wrong row.
    EXPECT_EQ(IsWordChar(c.unit), c.isWordChar)
        << "U+" << std::hex << static_cast<int>(c.unit) << " (" << c.why << ")";
  }
}

TEST(InputModes, IndexesMatchTheDropDown) {
  EXPECT_EQ(InputModeFromIndex(0), InputMode::StandardText);
  EXPECT_EQ(InputModeFromIndex(4), InputMode::TabDelimited);
  EXPECT_EQ(InputModeFromIndex(-1), std::nullopt);
  // The size is the first index past the end, so this bound follows the list if modes are added.
  EXPECT_EQ(InputModeFromIndex(static_cast<int>(kInputModes.size())), std::nullopt);
}

struct CutCase {
  const char* name;
  InputMode mode;
  Words lines;
  // Compared in order and in full, with empty words and repeats counting.
  Words words;
};

// The delimited modes end each line with CR LF, then cut at every single delimiter: "a  b" becomes
// "a  b\r\n", whose two spaces give "a", "" and "b\r\n". In ArabicText a dropped mark leaves its
// neighbours joined, whereas tatweel and superscript alef split the word.
TEST(InputModes, CutLinesIntoWords) {
  const CutCase cases[] = {
      {"punctuation separates", InputMode::StandardText, {u"Hello, world!"}, {u"Hello", u"world"}},
      {"apostrophe and digits separate",
       InputMode::StandardText,
       {u"don't abc123def"},
       {u"don", u"t", u"abc", u"def"}},
      {"sharp s is a letter", InputMode::StandardText, {u"Straße"}, {u"Straße"}},
      {"case kept", InputMode::StandardText, {u"The the"}, {u"The", u"the"}},
      {"words never span lines", InputMode::StandardText, {u"ab", u"cd"}, {u"ab", u"cd"}},
      {"combining mark separates", InputMode::StandardText, {u"cafe\u0301s"}, {u"cafe", u"s"}},
      {"Armenian capital separates",
       InputMode::StandardText,
       {u"\u0540\u0561\u0575"},
       {u"\u0561\u0575"}},
      {"Kazakh letters stay whole",
       InputMode::StandardText,
       {u"\u049b\u0430\u0437\u0430\u049b"},
       {u"\u049b\u0430\u0437\u0430\u049b"}},
      {"outside the BMP separates", InputMode::StandardText, {u"a\U0001D400b"}, {u"a", u"b"}},
      {"empty and blank lines give nothing", InputMode::StandardText, {u"", u"  ", u"-"}, {}},
      {"alef variants fold to alef",
       InputMode::ArabicText,
       {u"\u0623\u0622\u0625\u0671"},
       {u"\u0627\u0627\u0627\u0627"}},
      {"vowel marks dropped",
       InputMode::ArabicText,
       {u"\u0643\u064e\u062a\u064e\u0628\u064e"},
       {u"\u0643\u062a\u0628"}},
      {"hamza-on-alef with marks equals bare form",
       InputMode::ArabicText,
       {u"\u0623\u064e\u0643\u064e\u0644\u064e \u0627\u0643\u0644"},
       {u"\u0627\u0643\u0644", u"\u0627\u0643\u0644"}},
      {"marks alone give no word", InputMode::ArabicText, {u"\u064b\u064c x"}, {u"x"}},
      {"tatweel splits", InputMode::ArabicText, {u"\u0643\u0640\u062a"}, {u"\u0643", u"\u062a"}},
      {"superscript alef splits",
       InputMode::ArabicText,
       {u"\u0647\u0670\u0630\u0627"},
       {u"\u0647", u"\u0630\u0627"}},
      {"combining hamza dropped, precomposed kept",
       InputMode::ArabicText,
       {u"\u0648\u0654 \u0624"},
       {u"\u0648", u"\u0624"}},
      {"Latin as in mode 0", InputMode::ArabicText, {u"don't"}, {u"don", u"t"}},
      {"every line a word", InputMode::WordPerLine, {u"a b", u"", u"\tc"}, {u"a b", u"", u"\tc"}},
      {"lines join with CR LF", InputMode::SpaceDelimited, {u"a b", u"c"}, {u"a", u"b\r\nc\r\n"}},
      {"two spaces give an empty word",
       InputMode::SpaceDelimited,
       {u"a  b"},
       {u"a", u"", u"b\r\n"}},
      {"leading space gives an empty word", InputMode::SpaceDelimited, {u" a"}, {u"", u"a\r\n"}},
      {"trailing space: the last word is CR LF",
       InputMode::SpaceDelimited,
       {u"a "},
       {u"a", u"\r\n"}},
      {"tabs are not spaces here", InputMode::SpaceDelimited, {u"a\tb"}, {u"a\tb\r\n"}},
      {"empty line joins too", InputMode::SpaceDelimited, {u"a", u"", u"b"}, {u"a\r\n\r\nb\r\n"}},
      {"rows join at the edges",
       InputMode::TabDelimited,
       {u"a\tb", u"c\td"},
       {u"a", u"b\r\nc", u"d\r\n"}},
      {"spaces are not tabs here", InputMode::TabDelimited, {u"a b"}, {u"a b\r\n"}},
      {"no lines, no words", InputMode::TabDelimited, {}, {}},
  };
  for (const CutCase& c : cases) {
    EXPECT_EQ(Cut(c.mode, c.lines), c.words) << c.name;
  }
}

}  // namespace
}  // namespace lexidrift
