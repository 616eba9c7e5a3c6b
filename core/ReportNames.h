#pragma once

// The names of a text's four reports: the input path less its last four characters, "_", the
// lag text and a suffix each.

#include <string>
#include <string_view>

namespace lexidrift {

inline constexpr std::string_view kTypeDistSuffix = "_LXTYPEDist.txt";
inline constexpr std::string_view kHapaxDistSuffix = "_LXHAPXDist.txt";
inline constexpr std::string_view kTypeSeriesSuffix = "_LXTYPE.txt";
inline constexpr std::string_view kHapaxSeriesSuffix = "_LXHAPX.txt";

/// The part every report name of an input shares: the input path less its last four UTF-16
/// code units, "_" and the lag text. A character cut in two by that is dropped whole.
std::string ReportBase(std::string_view path, std::string_view lagText);

}  // namespace lexidrift
