// The word table's ids against the words' units, its hashes of words read from one buffer against
// single ones', and batch lookups against single ones, on seeded random words. A failure prints
// the seed that shows it.

#include "core/WordTable.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "core/WordBytes.h"
#include "tests/support/SeededRandom.h"

namespace lexidrift {
namespace {

TEST(WordTable, GivesEqualIdsExactlyToWordsOfEqualUnits) {
  test::SeededRandom random;
  // Words of every length around the table's inline limit, from units of every byte length in
  // the table's keys: the empty word, U+0000, lone surrogates and pairs included.
  const char16_t units[] = {u'a', u'b', 0, 0xE9, 0x800, 0xFFFF, 0xD800, 0xDBFF, 0xDC00, 0xDFFF};
  std::vector<std::u16string> words;
  for (int i = 0; i < 60000; ++i) {
    std::u16string word(random() % 30, u'a');
    for (char16_t& unit : word) {
      unit = random() % 4 == 0 ? static_cast<char16_t>(random()) : units[random() % 2];
      if (random() % 3 == 0) unit = units[random() % std::size(units)];
    }
    words.push_back(word);
  }
  // The keys one after the other in one buffer with room to be read past, as the cutter has.
  std::vector<std::string> keys;
  std::string buffer;
  for (const std::u16string& word : words) {
    keys.push_back(WordBytes(word));
    buffer += keys.back();
  }
  buffer.append(16, '\xFF');
  std::vector<std::string_view> views;
  for (std::size_t i = 0, at = 0; i < keys.size(); at += keys[i++].size()) {
    views.emplace_back(buffer.data() + at, keys[i].size());
  }
  std::vector<std::uint64_t> hashes(views.size());
  WordTable::HashReadable(views, hashes.data());
  WordTable single;
  WordTable batched;
  std::vector<std::uint32_t> ids(views.size());
  batched.Intern(views, hashes.data(), ids.data());
  std::map<std::u16string, std::uint32_t> firstSeen;
  for (std::size_t i = 0; i < views.size(); ++i) {
    ASSERT_EQ(WordUnits(keys[i]), words[i]) << "word " << i;
    ASSERT_EQ(hashes[i], WordTable::Hash(keys[i])) << "word " << i;
    const auto expected = static_cast<std::uint32_t>(firstSeen.size());
    ASSERT_EQ(ids[i], firstSeen.emplace(words[i], expected).first->second) << "word " << i;
    ASSERT_EQ(ids[i], single.Intern(views[i])) << "word " << i;
  }
  EXPECT_EQ(batched.size(), firstSeen.size());
}

TEST(WordTable, MakingRoomForLongWordsKeepsEveryId) {
  // Room made for long words before any, between them and for fewer than there are: every
  // word keeps its id, the long ones among them those of the words made room for.
  test::SeededRandom random;
  std::vector<std::string> words;
  for (int i = 0; i < 50000; ++i) {
    words.push_back(std::string(1 + random() % 24, 'a') + std::to_string(random() % 20000));
  }
  WordTable plain;
  std::vector<std::uint32_t> ids;
  for (const std::string& word : words) ids.push_back(plain.Intern(word));
  for (const std::size_t at : {std::size_t{0}, std::size_t{1}, words.size() / 2}) {
    for (const std::size_t room : {std::size_t{10}, std::size_t{100000}}) {
      WordTable table;
      for (std::size_t i = 0; i < words.size(); ++i) {
        if (i == at) table.ExpectLongWords(room);
        ASSERT_EQ(table.Intern(words[i]), ids[i]) << "word " << i << ", room at " << at;
      }
      EXPECT_EQ(table.LongWords(), plain.LongWords());
    }
  }
  EXPECT_GT(plain.LongWords(), 1000u);
  EXPECT_LT(plain.LongWords(), plain.size());
}

}  // namespace
}  // namespace lexidrift
