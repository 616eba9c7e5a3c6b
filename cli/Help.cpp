#include "Help.h"

#include <string_view>

#include "lexidrift/InputModes.h"
#include "lexidrift/MeasureList.h"
#include "lexidrift/MeasureSettings.h"

namespace lexidrift {

namespace {

// Where an option's description starts, and its continuation lines under it.
constexpr std::size_t kOptionIndent = 27;
// No line of the help is longer.
constexpr std::size_t kWidth = 90;
// The columns of the measures: name, formula, source.
constexpr std::size_t kFormulaColumn = 16;
constexpr std::size_t kSourceColumn = 51;
constexpr std::size_t kLeastGap = 3;

// The input modes as "0 standard text, 1 Arabic text, ...", broken into lines of the option's
// description.
std::string ModeList() {
  std::string list;
  std::size_t column = 0;
  for (std::size_t i = 0; i < kInputModes.size(); ++i) {
    std::string item = std::to_string(i) + ' ' + std::string(kInputModes[i].brief);
    if (i + 1 < kInputModes.size()) item += ',';
    if (column > 0 && column + 1 + item.size() > kWidth) {
      list += '\n';
      column = 0;
    }
    if (column == 0) {
      list.append(kOptionIndent, ' ');
      column = kOptionIndent;
    } else {
      list += ' ';
      ++column;
    }
    list += item;
    column += item.size();
  }
  return list + '\n';
}

// How many measures --measures prints without names.
std::size_t DefaultMeasureCount() {
  std::size_t count = 0;
  for (const MeasureRow& row : kMeasures) count += row.inDefault;
  return count;
}

// A measure's entry: its name, then its formula and source in their columns, or its own text.
std::string MeasureEntry(const MeasureRow& row) {
  std::string entry = "  " + std::string(row.name);
  // A name too long for its column has the rest on the lines under it.
  if (entry.size() < kFormulaColumn) {
    entry.append(kFormulaColumn - entry.size(), ' ');
  } else {
    entry += '\n' + std::string(kFormulaColumn, ' ');
  }
  if (!row.help.empty()) {
    for (const char c : row.help) {
      entry += c;
      if (c == '\n') entry.append(kFormulaColumn, ' ');
    }
  } else {
    entry += row.formula;
    if (!row.source.empty()) {
      entry.append(
          entry.size() + kLeastGap > kSourceColumn ? kLeastGap : kSourceColumn - entry.size(), ' ');
      entry += row.source;
    }
  }
  return entry + '\n';
}

}  // namespace

std::string HelpText() {
  std::string help =
      "Usage: lexidrift-batch [options] [PATH ...]\n"
      "\n"
      "Slides a window of L words along each text and writes four reports next to it:\n"
      "the type and hapax series and their distributions.\n"
      "\n"
      "Options:\n"
      "  --mode N               input mode [0]\n";
  help += ModeList();
  help +=
      "  --lag TEXT             lag size L, read as the window's field reads it; the text\n"
      "                         goes verbatim into report names [100]\n"
      "  --ignore-case          words compare by Unicode case folding [exact]\n"
      "  --ansi-codepage NAME   decodes files without a byte-order mark [UTF-8]\n"
      "  --list FILE            reads paths from FILE, one a line, before the PATH arguments;\n"
      "                         - reads them from standard input\n"
      "  --jobs N               texts read at once, each on a thread of its own; output and\n"
      "                         reports are those of one job [the cores it may run on]\n"
      "  --reports DIR          writes the reports under DIR instead of next to each text: a\n"
      "                         relative path keeps its folders there, an absolute one its\n"
      "                         full path; missing folders are made\n"
      "  --no-reports           writes no report at all (only --summary or --measures lines)\n"
      "  --jsonl-text KEY       reads each input as JSON Lines: a text a line, the string at\n"
      "                         KEY of its object (UTF-8); needs --reports DIR or --no-reports\n"
      "  --jsonl-id KEY         names each text by its string or number at KEY, in the table\n"
      "                         and its reports [PATH:LINE, and the line number]\n"
      "  --shard K/N            takes the K-th of N shares of the texts: those whose position\n"
      "                         in the list (or among all JSON Lines) is K modulo N\n"
      "  --summary              prints path, words, trials, MATTR and hapax ratio per file\n"
      "  --measures             prints " +
      std::to_string(DefaultMeasureCount()) +
      " lexical-diversity measures per file (below),\n"
      "                         instead of --summary's line, which they include\n"
      "  --measures=NAMES       prints only the measures NAMES lists, comma-separated\n"
      "                         (e.g. MATTR,MTLD,HDD), and computes only those; all: all " +
      std::to_string(kMeasures.size()) +
      "\n"
      "  --format FORMAT        the lines of --summary or --measures: tsv, tab-separated under\n"
      "                         a header line, or jsonl, a JSON object per text [tsv]\n"
      "  --mtld-threshold X     the TTR that ends an MTLD factor, 0 < X < 1 [0.72]\n"
      "  --hdd-draws N          the draws of HD-D, at least 1 [42]\n"
      "  --log-base B           the base of the log-based measures' logarithms, e, 10 or 2;\n"
      "                         their column names end in _log10 or _log2 when not e [e]\n"
      "  --vocd-seed N          the seed of vocd-D's random samples, drawn afresh for each\n"
      "                         text [" +
      std::to_string(kDefaultVocdSeed) +
      "]\n"
      "  --quiet                shows no progress line on a terminal's standard error\n"
      "  --help                 prints this help\n"
      "  --version              prints the version\n"
      "\n"
      "With --summary or --measures, standard output holds their lines alone; \"Done!\" goes to\n"
      "standard error. In tab-separated output a path's tab, carriage return, line feed and\n"
      "backslash are written as \\t, \\r, \\n and \\\\. In JSON Lines each number is written as\n"
      "in TSV, NA as null, and the path as a string whose bytes that are not UTF-8 are written\n"
      "as \\udc80 to \\udcff (Python reads them back with errors=\"surrogateescape\").\n"
      "\n"
      "exit status: 0 done, 1 a missing file or an I/O error, 2 a usage error\n"
      "\n"
      "The columns of --measures, one tab-separated line per file after a header line: path,\n"
      "tokens (N), types (V), then the measures below; NA where a formula divides by zero, takes\n"
      "the log of a value <= 0 or has nothing to average. Tokens are the words of the input mode,\n"
      "compared as the run compares them (exact, or case-folded with --ignore-case). f(t) is\n"
      "the frequency of type t, V(i) the number of types occurring i times, ln the natural log\n"
      "(the log of --log-base in SummerS, DugastU, MaasA2 and HonoreH).\n";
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
