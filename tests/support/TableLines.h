#pragma once

// The batch command's --measures lines as tests compare them: one text's line, tab-separated.

#include <string>
#include <string_view>

#include "lexidrift/MeasureSelection.h"
#include "lexidrift/TableColumns.h"
#include "lexidrift/TsvOutput.h"

namespace lexidrift::test {

/// One --measures line (TSV) of the selected measures, without its line break.
inline std::string MeasuresLine(std::string_view path, const TextMeasures& measures,
                                const MeasureSelection& selection = MeasureSelection::Default()) {
  return TsvLine(path, MeasuresColumns(measures, selection));
}

}  // namespace lexidrift::test
