/*
 * Builds sets of measures: all of them, the default ones, or those named in a comma-separated
 * list. FromNames looks each name up in kMeasures, ignoring ASCII case and surrounding spaces, and
 * adds up what it finds. A name it can't place doesn't stop the reading but goes to the caller's
 * list.
 */
#include "lexidrift/MeasureSelection.h"

#include <algorithm>

namespace lexidrift {

namespace {

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [&](char x, char y) { return lower(x) == lower(y); });
}

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

}  // namespace

MeasureSelection MeasureSelection::All() {
  MeasureSelection all;
  all.chosen_.set();
  return all;
}

MeasureSelection MeasureSelection::Default() {
  MeasureSelection chosen;
  for (const MeasureRow& row : kMeasures) {
    if (row.inDefault) chosen.Add(row.measure);
  }
  return chosen;
}

MeasureSelection MeasureSelection::FromNames(std::string_view list,
                                             std::vector<std::string>& unknown) {
  MeasureSelection selection;
  for (;;) {
    const std::size_t comma = list.find(',');
    // Without a comma left, the count is npos and substr takes the whole rest. An empty list still
    // gives one name, the empty one.
    const std::string_view name = Trimmed(list.substr(0, comma));
    const auto row = std::find_if(kMeasures.begin(), kMeasures.end(), [&](const MeasureRow& r) {
      return SameIgnoringCase(r.name, name);
    });
    // Tested before the lookup's result, so that "all" needs no row of its own.
    if (SameIgnoringCase(name, "all")) {
      selection.Add(All());
    } else if (row == kMeasures.end()) {
      unknown.emplace_back(name);
    } else {
      selection.Add(row->measure);
    }
    // Must come before the prefix is removed: npos + 1 wraps to 0, so the list would never shrink
    // and the loop never end.
    if (comma == std::string_view::npos) break;
    list.remove_prefix(comma + 1);
  }
  return selection;
}

bool MeasureSelection::HasAny(std::initializer_list<Measure> measures) const {
  return std::any_of(measures.begin(), measures.end(), [this](Measure m) { return Has(m); });
}

}  // namespace lexidrift
