/*
 * Keeps the list of shown runs and pairs the table rows of two of them by text. Each new run takes
 * the next number from one counter, and rows refer to a run by that number alone, so removing a
 * run leaves the others' numbers as they were. For a comparison, rows carry a run number and a key
 * made by TextKey; CompareRuns gathers them into one entry a text and then works out the
 * differences.
 */
#include "RunList.h"

#include <QStringList>
#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace lexidrift {

QString ShownRun::Label() const {
  QStringList parts;
  if (opened) parts << QStringLiteral("opened");
  if (lagSize) parts << QStringLiteral("L %1").arg(*lagSize);
  if (modeIndex) parts << QStringLiteral("mode %1").arg(*modeIndex);
  if (caseSensitive) {
    parts << (*caseSensitive ? QStringLiteral("case-sensitive") : QStringLiteral("ignore case"));
  }
  return QStringLiteral("%1: %2").arg(number).arg(parts.join(QStringLiteral(", ")));
}

int RunList::AddRun(const AnalysisSettings& settings) {
  ShownRun run;
  run.number = ++last_;
  run.lagSize = static_cast<std::uint32_t>(settings.lagSize);
  run.modeIndex = settings.modeIndex;
  run.caseSensitive = settings.caseSensitive;
  run.settings = settings;
  runs_.push_back(run);
  return run.number;
}

// Optionals compare equal when both are empty, so report sets of unknown L share one opened run,
// apart from those of a known L.
int RunList::OpenedRun(std::optional<std::uint32_t> lagSize) {
  for (const ShownRun& run : runs_) {
    if (run.opened && run.lagSize == lagSize) return run.number;
  }
  ShownRun run;
  run.number = ++last_;
  run.opened = true;
  run.lagSize = lagSize;
  runs_.push_back(run);
  return run.number;
}

// The pointer leads into `runs_`: adding, removing or clearing runs can invalidate it, so look the
// run up again afterwards.
const ShownRun* RunList::Find(int number) const {
  const auto found = std::find_if(runs_.begin(), runs_.end(),
                                  [number](const ShownRun& run) { return run.number == number; });
  return found == runs_.end() ? nullptr : &*found;
}

const ShownRun* RunList::LastWindowRun() const {
  const auto found =
      std::find_if(runs_.rbegin(), runs_.rend(), [](const ShownRun& run) { return !run.opened; });
  return found == runs_.rend() ? nullptr : &*found;
}

void RunList::Remove(int number) {
  std::erase_if(runs_, [number](const ShownRun& run) { return run.number == number; });
}

// Only the last "_" cuts: "a_b_50" gives "a_b", and a name without one is its own key.
std::string TextKey(const std::string& reportBase) {
  const std::size_t cut = reportBase.rfind('_');
  return cut == std::string::npos ? reportBase : reportBase.substr(0, cut);
}

std::vector<ComparedText> CompareRuns(const std::vector<ComparedRow>& rows, int first, int second) {
  std::vector<ComparedText> texts;
  std::unordered_map<std::string, std::size_t> at;  // a key's entry in `texts`
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const ComparedRow& row = rows[i];
    const bool isFirst = row.run == first;
    if (!isFirst && row.run != second) continue;
    // The size before the push is the index the new entry will get; a known key keeps its old
    // index.
    const auto [found, added] = at.try_emplace(row.key, texts.size());
    if (added) texts.push_back(ComparedText{row.key, -1, -1, {}, {}, {}});
    ComparedText& text = texts[found->second];
    int& side = isFirst ? text.firstRow : text.secondRow;
    if (side >= 0) continue;  // the run's first row of the text counts
    side = static_cast<int>(i);
    (isFirst ? text.first : text.second) = row.value;
  }
  for (ComparedText& text : texts) {
    if (text.first && text.second && !std::isnan(*text.first) && !std::isnan(*text.second)) {
      text.difference = *text.second - *text.first;
    }
  }
  return texts;
}

}  // namespace lexidrift
