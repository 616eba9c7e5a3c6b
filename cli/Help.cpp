/*
 * Builds the whole --help text as one string and prints nothing itself. Fixed paragraphs alternate
 * with parts made from tables: the option lines, the exit statuses and the measures. The measures
 * are listed in two groups by their inDefault flag, each laid out in columns by one helper, so a
 * new table row shows up here without a change to this code.
 */
#include "Help.h"

#include <string_view>

#include "BatchOptions.h"
#include "lexidrift/ExitStatus.h"
#include "lexidrift/MeasureList.h"
#include "lexidrift/MeasureSettings.h"

namespace lexidrift {

namespace {

// The columns of the measures: name, formula, source.
constexpr std::size_t kFormulaColumn = 16;
// Counted in characters from the start of the entry, as kFormulaColumn is: a formula of up to 32
// characters after a name that fits leaves the source aligned here.
constexpr std::size_t kSourceColumn = 51;
constexpr std::size_t kLeastGap = 3;

// A measure's entry: its name, then its formula and source in their columns, or its own text.
std::string MeasureEntry(const MeasureRow& row) {
  std::string entry = "  " + std::string(row.name);
  // A name too long for its column has the rest on the lines under it.
  if (entry.size() < kFormulaColumn) {
    // Two spaces of indent leave room for a name of 13 characters; one of 14 already fills the 16
    // and takes the other branch.
    entry.append(kFormulaColumn - entry.size(), ' ');
  } else {
    entry += '\n' + std::string(kFormulaColumn, ' ');
  }
  // A row's own help text replaces both formula and source; each line break in it is followed by
  // the indent, so its later lines stay under the first.
  if (!row.help.empty()) {
    for (const char c : row.help) {
      entry += c;
      if (c == '\n') entry.append(kFormulaColumn, ' ');
    }
  } else {
    entry += row.formula;
    if (!row.source.empty()) {
      // The comparison comes before the subtraction because the sizes are unsigned and would wrap.
      // An entry of 40 characters gets 11 spaces, one of 48 gets 3, and one of 60 also gets 3, its
      // source starting further right.
      entry.append(
          entry.size() + kLeastGap > kSourceColumn ? kLeastGap : kSourceColumn - entry.size(), ' ');
      entry += row.source;
    }
  }
  return entry + '\n';
}

// "exit status: 0 done, 1 ..., 2 ...", from the table of exit statuses.
std::string ExitStatusLine() {
  std::string line = "exit status:";
  for (const ExitStatusRow& row : kExitStatuses) {
    // The first row is recognised by its status value, so this relies on no later row repeating
    // it: such a row would be joined without a comma.
    line += (row.status == kExitStatuses.front().status ? " " : ", ") + std::to_string(row.status) +
            ' ' + std::string(row.meaning);
  }
  return line + '\n';
}

}  // namespace

std::string HelpText() {
  std::string help =
      "Usage: lexidrift-batch [options] [PATH ...]\n"
      "\n"
      "Slides a window of L words along each text and writes four reports next to it:\n"
      "the type and hapax series and their distributions.\n"
      "\n"
      "Options:\n";
  help += OptionsHelp();
  help +=
      "\n"
      "With --summary or --measures, standard output holds their lines alone; \"Done!\" goes to\n"
      "standard error. In tab-separated output a path's tab, carriage return, line feed and\n"
      "backslash are written as \\t, \\r, \\n and \\\\. In JSON Lines each number is written as\n"
      "in TSV, NA as null, and the path as a string whose bytes that are not UTF-8 are written\n"
      "as \\udc80 to \\udcff (Python reads them back with errors=\"surrogateescape\").\n"
      "\n";
  help += ExitStatusLine();
  help +=
      "\n"
      "The columns of --measures, one tab-separated line per file after a header line: path,\n"
      "tokens (N), types (V), then the measures below; NA where a formula divides by zero, takes\n"
      "the log of a value <= 0 or has nothing to average. Tokens are the words of the input mode,\n"
      "compared as the run compares them (exact, or case-folded with --ignore-case). f(t) is\n"
      "the frequency of type t, V(i) the number of types occurring i times, ln the natural log\n"
      "(the log of --log-base in SummerS, DugastU, MaasA2 and HonoreH).\n";
  // This loop and the next test the same flag in opposite senses, so each measure is listed
  // exactly once, in table order within its group.
  for (const MeasureRow& row : kMeasures) {
    if (row.inDefault) help += MeasureEntry(row);
  }
  help += "With --measures=all or by name (not among those --measures prints alone):\n";
  for (const MeasureRow& row : kMeasures) {
    if (!row.inDefault) help += MeasureEntry(row);
  }
  help +=
      "MATTR, MHR and MSTTR are NA when N < L. The threshold is compared as the decimal it is\n"
      "written as: 18 types in 25 tokens are not below 0.72. --measures keeps each text's word\n"
      "ids (4 bytes a token) to walk them after the text, for MSTTR and the MTLD columns.\n";
  return help;
}

}  // namespace lexidrift
