#pragma once

// The four reports of every text, and the growth curve's when it is asked for: their names and
// the summary lines of the distributions.

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace lexidrift {

enum class ReportKind { TypeDistribution, HapaxDistribution, TypeSeries, HapaxSeries, Growth };

/// One row per report kind: what names a report and heads its lines.
struct ReportRow {
  ReportKind kind;
  std::string_view suffix;  // after the report base (ReportBase)
  // A distribution's second and third summary lines, before a tab and the number; empty for a
  // series, whose lines are numbers alone.
  std::string_view tokensLabel;
  std::string_view sumLabel;
};

/// Every report kind, in the order a text's reports are written.
inline constexpr std::array kReports = {
    ReportRow{ReportKind::TypeDistribution, "_LXTYPEDist.txt",
              "Number of tokens :", "Number of types:"},
    ReportRow{ReportKind::HapaxDistribution, "_LXHAPXDist.txt",
              "Number of tokens:", "Number of hapaxLegomena:"},
    ReportRow{ReportKind::TypeSeries, "_LXTYPE.txt", "", ""},
    ReportRow{ReportKind::HapaxSeries, "_LXHAPX.txt", "", ""},
};

/// The vocabulary growth curve, written only when asked for (RunSettings::growthStep): the
/// types after every K-th token of the text, a number a line as in a series.
inline constexpr ReportRow kGrowthReport{ReportKind::Growth, "_LXGROWTH.txt", "", ""};

/// The first summary line of both distributions.
inline constexpr std::string_view kTrialsLabel = "Number of trials :";

static_assert(
    [] {
      for (std::size_t i = 0; i < kReports.size(); ++i) {
        if (kReports[i].kind != static_cast<ReportKind>(i) || kReports[i].suffix.empty() ||
            kReports[i].tokensLabel.empty() != kReports[i].sumLabel.empty()) {
          return false;
        }
      }
      return kReports.back().kind == ReportKind::HapaxSeries;
    }(),
    "kReports needs one row per report kind that every text has, in the enum's order");

/// The reports a text is given: the four of kReports, and the growth curve's with `growth`.
constexpr std::array<ReportKind, kReports.size() + 1> kWrittenKinds = {
    ReportKind::TypeDistribution, ReportKind::HapaxDistribution, ReportKind::TypeSeries,
    ReportKind::HapaxSeries, ReportKind::Growth};
constexpr std::span<const ReportKind> WrittenKinds(bool growth) {
  return std::span(kWrittenKinds).first(kReports.size() + (growth ? 1 : 0));
}

constexpr const ReportRow& Report(ReportKind kind) {
  if (kind == ReportKind::Growth) return kGrowthReport;
  return kReports[static_cast<std::size_t>(kind)];
}

/// The part every report name of an input shares: the input path less its last four UTF-16
/// code units, "_" and the lag text. A character cut in two by that is dropped whole.
std::string ReportBase(std::string_view path, std::string_view lagText);

/// The base of the reports of the input at `path` when they go under `folder` instead of next
/// to it: a relative path keeps its folders under `folder`, an absolute one is placed by its
/// full path. "." and ".." are taken as written (a relative path that climbs above the working
/// folder is placed by its full path), so no report lands outside `folder`.
std::string ReportBaseUnder(std::string_view folder, std::string_view path,
                            std::string_view lagText);

/// The name of one report, from the base its input's reports share.
inline std::string ReportName(std::string_view base, ReportKind kind) {
  std::string name(base);
  name += Report(kind).suffix;
  return name;
}

}  // namespace lexidrift
