/*
 * Turns the command line of a batch run into a checked BatchOptions, and prints the help from the
 * same table that does the parsing. ParseBatchOptions walks the arguments, finds each option's row
 * with FindRow and lets the row's parse function write into the options; what is not an option is
 * kept as a path. Complete then checks the options against each other and joins what several of
 * them set, so their order on the command line seldom matters. Refused input is thrown as a
 * UsageError. OptionsHelp walks the same rows, so a new option needs a row in MakeTable, and a
 * rule in Complete if it depends on others.
 */
#include "BatchOptions.h"

#include <array>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <new>
#include <optional>
#include <system_error>
#include <utility>

#include "lexidrift/Console.h"
#include "lexidrift/InputModes.h"
#include "lexidrift/LagSize.h"
#include "lexidrift/MeasureList.h"
#include "lexidrift/RunErrors.h"
#include "lexidrift/TextRules.h"
#include "lexidrift/UsableCores.h"

namespace lexidrift {

namespace {

// Where an option's description starts, and its continuation lines under it.
constexpr std::size_t kHelpColumn = 25;
// The input modes' list is indented a little further.
constexpr std::size_t kModeListIndent = kHelpColumn + 2;
// No line of the help is longer.
constexpr std::size_t kWidth = 90;

// How many measures --measures prints without names.
std::size_t DefaultMeasureCount() {
  std::size_t count = 0;
  // inDefault adds 0 or 1, so the number in the help follows kMeasures when a measure joins or
  // leaves the default set.
  for (const MeasureRow& row : kMeasures) count += row.inDefault;
  return count;
}

// The input modes as "0 standard text, 1 Arabic text, ...", broken into lines under the
// option's description.
std::string ModeList() {
  std::string list;
  std::size_t column = 0;
  for (std::size_t i = 0; i < kInputModes.size(); ++i) {
    std::string item = std::to_string(i) + ' ' + std::string(kInputModes[i].brief);
    if (i + 1 < kInputModes.size()) item += ',';
    // The 1 is the space before the item, and the comma is already part of the item. At column 47
    // an item of 42 characters still fits, as 47 + 1 + 42 = 90, while one of 43 starts a new line.
    // An item too wide for any line is put on a line of its own, not cut.
    if (column > 0 && column + 1 + item.size() > kWidth) {
      list += '\n';
      column = 0;
    }
    if (column == 0) {
      list.append(kModeListIndent, ' ');
      column = kModeListIndent;
    } else {
      list += ' ';
      ++column;
    }
    list += item;
    column += item.size();
  }
  // OptionsHelp appends this text as it is after the option's own lines, so it has to bring its
  // last line break itself.
  return list + '\n';
}

// The lines of a list, split at CR LF, LF or CR as its bytes come; a final empty line after the
// last break does not count.
class ListLines {
 public:
  void Add(std::string_view bytes) {
    if (afterCr_ && bytes.starts_with('\n')) bytes.remove_prefix(1);
    afterCr_ = false;
    for (;;) {
      const std::size_t end = bytes.find_first_of("\r\n");
      if (end == std::string_view::npos) break;
      // line_ may already hold the start of this line from an earlier piece: "ab" followed by
      // "c\n" gives the one line "abc". A blank line is kept, as an empty string.
      line_ += bytes.substr(0, end);
      lines.push_back(std::move(line_));
      // A moved-from string is valid but its content is unspecified, so it must be emptied before
      // the next line is gathered in it.
      line_.clear();
      const std::size_t next = bytes.substr(end, 2) == "\r\n" ? end + 2 : end + 1;
      afterCr_ = bytes[end] == '\r' && next == bytes.size();
      bytes.remove_prefix(next);
    }
    line_ += bytes;
  }
  void Finish() {
    // The last line may lack a break and is still waiting in line_. When the input ended in a
    // break, line_ is empty and adds nothing.
    if (!line_.empty()) lines.push_back(std::move(line_));
    // The mark is looked for here and not in Add because its bytes could be spread over two
    // pieces; by now the first line is whole. Left in place, it would become part of the first
    // path.
    if (!lines.empty() && lines.front().starts_with(kUtf8Mark)) {
      lines.front().erase(0, kUtf8Mark.size());
    }
  }
  // Complete only after Finish, which adds an unbroken last line and strips the mark.
  std::vector<std::string> lines;

 private:
  std::string line_;
  bool afterCr_ = false;
};

// Reads the list in pieces, so standard input ("-"), a pipe or a device serves as well as a file;
// a folder is refused, and a list too large for memory ends in a usage error naming it.
std::vector<std::string> ReadListFile(const std::string& path) {
  // Builds the error and leaves the throw to the caller, so the errno failures and the
  // out-of-memory case share one wording.
  const auto fail = [&](const char* action, std::string_view reason) {
    return UsageError{"--list: Cannot " + std::string(action) + " file \"" + path + "\". " +
                      std::string(reason)};
  };
  const auto failErrno = [&](const char* action, int errnoValue) {
    return fail(action, std::generic_category().message(errnoValue));
  };
  try {
    // Declared inside the try block on purpose: unwinding destroys the lines gathered so far
    // before the handler runs, and the handler needs memory for its message.
    ListLines splitter;
    std::string action;
    // A result other than 0 is an errno value, and action then holds the verb for the message,
    // "Cannot ... file".
    if (const int error = ReadInPieces(
            path, [&](std::string_view bytes) { splitter.Add(bytes); }, action)) {
      throw failErrno(action.c_str(), error);
    }
    splitter.Finish();
    // lines is a member, not a local variable, so without std::move the return would copy the
    // whole list.
    return std::move(splitter.lines);
  } catch (const std::bad_alloc&) {
    throw fail("read", "Out of memory");  // what was read is freed by now
  }
}

// The mode a --mode value names: its number, written as the help writes it.
std::optional<int> ModeFromText(std::string_view text) {
  for (std::size_t i = 0; i < kInputModes.size(); ++i) {
    // Comparing text rather than parsing a number refuses other spellings such as "01", "+1" or "1
    // ".
    if (text == std::to_string(i)) return static_cast<int>(i);
  }
  return std::nullopt;
}

// The shard a --shard value names: K/N with 1 <= K <= N.
Shard ShardFromText(const std::string& text) {
  // Built before any check because both refusals below throw the same message.
  const UsageError refused{"--shard must be K/N with 1 <= K <= N, not \"" + text + "\""};
  std::size_t k = 0;
  std::size_t n = 0;
  const char* const end = text.data() + text.size();
  const auto [slash, kError] = std::from_chars(text.data(), end, k);
  // The test against end must come before *slash: for "3" the number fills the text and there is
  // no character left to read.
  if (kError != std::errc() || slash == end || *slash != '/') throw refused;
  const auto [last, nError] = std::from_chars(slash + 1, end, n);
  if (nError != std::errc() || last != end || k < 1 || k > n) throw refused;
  // The user counts shares from 1 and the Shard from 0: "3/8" becomes {2, 8}. N = 0 needs no test
  // of its own, since k is at least 1 and would exceed it.
  return {k - 1, n};
}

// A whole number that fills `text`, or nothing.
template <typename Number>
std::optional<Number> WholeNumber(const std::string& text) {
  Number number = 0;
  // from_chars skips no spaces and takes no plus sign, nor a minus for the unsigned types used
  // here. Empty text and a number too large for Number come back as errors, and "12x" is refused
  // because reading stops before the end.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return number;
}

// The shortest decimal that reads back as `value`.
std::string Shortest(double value) {
  char text[32];
  // to_chars writes no terminating zero, so the string is built from the range up to ptr. The
  // longest shortest form of a double has 24 characters, so 32 are enough.
  return std::string(text, std::to_chars(text, text + sizeof text, value).ptr);
}

std::string FormatNames() {
  std::string names;
  for (std::size_t i = 0; i < kTableFormatNames.size(); ++i) {
    // Names a, b and c would read "a, b or c".
    if (i > 0) names += i + 1 == kTableFormatNames.size() ? " or " : ", ";
    names += kTableFormatNames[i];
  }
  return names;
}

// Builds the rows in the order the help prints them. Each row has the name, how it takes a value,
// the value's name in the help, the description, a fixed default text and the parse function;
// optionally a function that shows the default from a BatchOptions and one that prints a list
// below the row.
std::vector<OptionRow> MakeTable() {
  using V = OptionValue;
  using O = BatchOptions;
  return {
      {"--mode", V::Required, "N", "input mode", "",
       [](O& o, const std::string& text) {
         const auto mode = ModeFromText(text);
         if (!mode) throw UsageError{ModeRefusedMessage(text)};
         o.settings.modeIndex = *mode;
       },
       [](const O& o) { return std::to_string(o.settings.modeIndex); }, ModeList},
      {"--lag", V::Required, "TEXT",
       "lag size L, read as the window's field reads it; the text\n"
       "goes verbatim into report names",
       "",
       [](O& o, const std::string& text) {
         // The text is kept beside the number because report names use it as typed.
         o.settings.lagText = text;
         o.settings.lagSize = ReadLagSize(text);
         if (o.settings.lagSize < 1) throw UsageError{std::string(kLagRefusedMessage)};
       },
       [](const O& o) { return o.settings.lagText; }},
      {"--ignore-case", V::None, "", "words compare by Unicode case folding", "",
       [](O& o, const std::string&) { o.settings.caseSensitive = false; },
       [](const O& o) { return std::string(o.settings.caseSensitive ? "exact" : "folded"); }},
      {"--ansi-codepage", V::Required, "NAME", "decodes files without a byte-order mark", "",
       [](O& o, const std::string& name) {
         const auto codepage = AnsiCodepage::Find(name);
         if (!codepage) throw UsageError{UnknownCodepageMessage(name)};
         o.settings.ansiCodepage = *codepage;
       },
       [](const O& o) { return o.settings.ansiCodepage.Name(); }},
      {"--list", V::Required, "FILE",
       "reads paths from FILE, one a line, before the PATH arguments;\n"
       "- reads them from standard input",
       "",
       [](O& o, const std::string& path) {
         // Appends, so several --list options add up in the order given.
         for (std::string& line : ReadListFile(path)) o.fileList.push_back(std::move(line));
         // Lets Complete tell an empty list, which is accepted, from a command line that names no
         // input at all.
         o.listGiven = true;
         if (path != "-") o.settings.listFiles.push_back(path);
       }},
      {"--jobs", V::Required, "N",
       "texts read at once, each on a thread of its own; output and\n"
       "reports are those of one job",
       "the cores it may run on",
       [](O& o, const std::string& text) {
         const auto jobs = WholeNumber<unsigned>(text);
         if (!jobs || *jobs < 1) {
           throw UsageError{"--jobs must be a whole number of at least 1, not \"" + text + "\""};
         }
         o.settings.jobs = *jobs;
       }},
      {"--reports", V::Required, "DIR",
       "writes the reports under DIR instead of next to each text: a\n"
       "relative path keeps its folders there, an absolute one its\n"
       "full path; missing folders are made",
       "",
       [](O& o, const std::string& folder) {
         o.settings.reportsFolder = folder;
         if (folder.empty()) throw UsageError{"--reports needs a folder"};
       }},
      {"--no-reports", V::None, "", "writes no report at all (only --summary or --measures lines)",
       "", [](O& o, const std::string&) { o.settings.writeReports = false; }},
      {"--jsonl-text", V::Required, "KEY",
       "reads each input as JSON Lines: a text a line, the string at\n"
       "KEY of its object (UTF-8); needs --reports DIR or --no-reports",
       "",
       [](O& o, const std::string& key) {
         // Created only if absent, so --jsonl-text and --jsonl-id can come in either order without
         // one wiping the other's key.
         if (!o.settings.jsonLines) o.settings.jsonLines.emplace();
         o.settings.jsonLines->text = key;
         if (key.empty()) throw UsageError{"--jsonl-text needs a key"};
       }},
      {"--jsonl-id", V::Required, "KEY",
       "names each text by its string or number at KEY, in the table\n"
       "and its reports",
       "PATH:LINE, and the line number",
       [](O& o, const std::string& key) {
         // Given alone, this leaves the text key empty, which is how Complete notices that
         // --jsonl-text is missing.
         if (!o.settings.jsonLines) o.settings.jsonLines.emplace();
         o.settings.jsonLines->id = key;
       }},
      {"--shard", V::Required, "K/N",
       "takes the K-th of N shares of the texts: those whose position\n"
       "in the list (or among all JSON Lines) is K modulo N",
       "", [](O& o, const std::string& text) { o.settings.shard = ShardFromText(text); }},
      {"--growth", V::None, "",
       "writes a fifth report, NAME_L_LXGROWTH.txt, the vocabulary growth\n"
       "curve: the types of the text after each token, one a line",
       "",
       [](O& o, const std::string&) {
         // Sets the step only while it is still 0 (no curve), so "--growth-step 5 --growth" keeps
         // 5.
         if (o.settings.growthStep == 0) o.settings.growthStep = 1;
       }},
      {"--growth-step", V::Required, "K",
       "the growth curve after every K-th token only (tokens K, 2K, ...;\n"
       "a rest of fewer than K tokens has no line); implies --growth",
       "1",
       [](O& o, const std::string& text) {
         const auto step = WholeNumber<std::uint64_t>(text);
         if (!step || *step < 1) {
           throw UsageError{"--growth-step must be a whole number of at least 1, not \"" + text +
                            "\""};
         }
         o.settings.growthStep = *step;
       }},
      {"--summary", V::None, "", "prints path, words, trials, MATTR and hapax ratio per file", "",
       [](O& o, const std::string&) { o.summary = true; }},
      {"--measures", V::None, "",
       "prints " + std::to_string(DefaultMeasureCount()) +
           " lexical-diversity measures per file (below),\n"
           "instead of --summary's line, which they include",
       "",
       [](O& o, const std::string&) {
         // Both --measures rows add to the one selection and do not assign it, so a list of names
         // can extend the default set.
         o.selection.Add(MeasureSelection::Default());
         o.measures = true;
       }},
      {"--measures", V::InlineOnly, "NAMES",
       "prints only the measures NAMES lists, comma-separated\n"
       "(e.g. MATTR,MTLD,HDD), and computes only those; all: all " +
           std::to_string(kMeasures.size()),
       "",
       [](O& o, const std::string& names) {
         std::vector<std::string> unknown;
         // Names that match no measure are collected in unknown, so one error can report them
         // together, before the selection is touched.
         const MeasureSelection named = MeasureSelection::FromNames(names, unknown);
         if (!unknown.empty()) throw UsageError{UnknownMeasuresMessage(unknown)};
         o.selection.Add(named);
         o.measures = true;
       }},
      {"--format", V::Required, "FORMAT",
       "the lines of --summary or --measures: tsv, tab-separated under\n"
       "a header line, or jsonl, a JSON object per text",
       "",
       [](O& o, const std::string& text) {
         // Recorded apart from the format itself, so that Complete can refuse a lone --format even
         // when it names the default.
         o.formatGiven = true;
         for (std::size_t i = 0; i < kTableFormatNames.size(); ++i) {
           if (text == kTableFormatNames[i]) {
             // The position in kTableFormatNames is the enum's value, so the names must stay in
             // the order of TableFormat; FormatName relies on the same order.
             o.format = static_cast<TableFormat>(i);
             return;
           }
         }
         throw UsageError{"--format must be " + FormatNames() + ", not \"" + text + "\""};
       },
       [](const O& o) { return std::string(FormatName(o.format)); }},
      {"--mtld-threshold", V::Required, "X", "the TTR that ends an MTLD factor, 0 < X < 1", "",
       [](O& o, const std::string& text) {
         double threshold = 0;
         // from_chars ignores the locale, so the decimal mark is a point everywhere. The number
         // must fill the text: "0.5x" is refused.
         const auto [end, error] =
             std::from_chars(text.data(), text.data() + text.size(), threshold);
         if (error != std::errc() || end != text.data() + text.size() ||
             !MtldThresholdIsExact(threshold)) {
           throw UsageError{MtldThresholdRefusedMessage(text)};
         }
         o.measureSettings.mtldThreshold = threshold;
       },
       [](const O& o) { return Shortest(o.measureSettings.mtldThreshold); }},
      {"--hdd-draws", V::Required, "N", "the draws of HD-D, at least 1", "",
       [](O& o, const std::string& text) {
         // Read as 32 bits, so 4294967296 overflows and is refused, not wrapped to 0.
         const auto draws = WholeNumber<std::uint32_t>(text);
         if (!draws || *draws < 1) throw UsageError{HddDrawsRefusedMessage(text)};
         o.measureSettings.hddDraws = *draws;
       },
       [](const O& o) { return std::to_string(o.measureSettings.hddDraws); }},
      {"--log-base", V::Required, "B",
       "the base of the log-based measures' logarithms, e, 10 or 2;\n"
       "their column names end in _log10 or _log2 when not e",
       "",
       [](O& o, const std::string& text) {
         for (const LogBase base : {LogBase::E, LogBase::Ten, LogBase::Two}) {
           if (text == LogBaseName(base)) {
             o.measureSettings.logBase = base;
             return;
           }
         }
         throw UsageError{"--log-base must be e, 10 or 2, not \"" + text + "\""};
       },
       [](const O& o) { return std::string(LogBaseName(o.measureSettings.logBase)); }},
      {"--vocd-seed", V::Required, "N",
       "the seed of vocd-D's random samples, drawn afresh for each\ntext", "",
       [](O& o, const std::string& text) {
         const auto seed = WholeNumber<std::uint64_t>(text);
         // Only a failed read is refused: 0 is a valid seed, unlike the counts above.
         if (!seed) {
           throw UsageError{"--vocd-seed must be a whole number from 0 to " +
                            std::to_string(UINT64_MAX) + ", not \"" + text + "\""};
         }
         o.measureSettings.vocdSeed = *seed;
       },
       [](const O& o) { return std::to_string(o.measureSettings.vocdSeed); }},
      {"--quiet", V::None, "", "shows no progress line on a terminal's standard error", "",
       [](O& o, const std::string&) { o.quiet = true; }},
      {"--help", V::None, "", "prints this help", "",
       [](O& o, const std::string&) { o.action = O::Action::Help; }},
      {"--version", V::None, "", "prints the version", "",
       [](O& o, const std::string&) { o.action = O::Action::Version; }},
  };
}

// The row for `name`: of two rows with one name, the one that takes the value given after "=",
// or the one without a value when none is.
const OptionRow* FindRow(std::string_view name, bool inlineValue) {
  const OptionRow* found = nullptr;
  for (const OptionRow& row : BatchOptionTable()) {
    if (row.name != name) continue;
    // The first row of a name is taken whatever its kind, and a later one replaces it only if its
    // kind fits. So "--measures" stays with the plain row and "--measures=MTLD" moves on to the
    // one taking names. For a name with a single row, a misfit such as "--quiet=1" still finds it,
    // and the caller can say what is wrong instead of calling the option unknown.
    if (found == nullptr || (row.value != OptionValue::None) == inlineValue) found = &row;
  }
  return found;
}

// The options must go together, and what they set together is made whole.
void Complete(BatchOptions& options, std::vector<std::string>& paths) {
  RunSettings& settings = options.settings;
  if (paths.empty() && !options.listGiven) throw UsageError{"no input files; see --help"};
  // An empty folder stands for "not given" here, which holds because the --reports row refuses an
  // empty value.
  if (!settings.writeReports && !settings.reportsFolder.empty()) {
    throw UsageError{"--reports and --no-reports exclude each other"};
  }
  if (settings.jsonLines) {
    // The --jsonl-text row refuses an empty key, so an empty one here means that only --jsonl-id
    // was given.
    if (settings.jsonLines->text.empty()) throw UsageError{"--jsonl-id needs --jsonl-text"};
    if (settings.writeReports && settings.reportsFolder.empty()) {
      throw UsageError{"texts in JSON Lines need --reports DIR or --no-reports"};
    }
  }
  if (settings.growthStep > 0 && !settings.writeReports) {
    throw UsageError{"--growth writes a report: it cannot go with --no-reports"};
  }
  if (options.formatGiven && !options.summary && !options.measures) {
    throw UsageError{"--format applies to --summary or --measures"};
  }
  // Appended last, so the listed texts come before the PATH arguments even if a path preceded
  // --list. The strings are moved, which leaves the caller's paths spent.
  for (std::string& path : paths) options.fileList.push_back(std::move(path));
  if (options.measures) {
    // Copied only now because --lag may follow --measures; copying in the row's parse function
    // would miss a later value. Without --measures, settings.measures is left alone, and so
    // --mtld-threshold and its like do not reach the run settings.
    options.measureSettings.lagSize = settings.lagSize;
    options.measureSettings.selection = options.selection;
    settings.measures = options.measureSettings;
  }
}

}  // namespace

// The default for --jobs depends on the machine, so it is set here, before any option is parsed.
// The --jobs row describes it in words and has no function to show it.
BatchOptions::BatchOptions() { settings.jobs = UsableCores(); }

std::span<const OptionRow> BatchOptionTable() {
  // Built once, at the first call, and kept until the program ends, so the returned span and the
  // row pointers from FindRow stay valid.
  static const std::vector<OptionRow> table = MakeTable();
  return table;
}

std::string_view FormatName(TableFormat format) {
  return kTableFormatNames[static_cast<std::size_t>(format)];
}

BatchOptions ParseBatchOptions(std::span<const std::string_view> arguments) {
  BatchOptions options;
  std::vector<std::string> paths;
  bool optionsEnded = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    std::string_view arg = arguments[i];
    // A lone "-" counts as a path here; the one in "--list -" never gets this far, as it is
    // consumed below as the option's value. After "--", arguments that start with a dash are paths
    // too.
    if (optionsEnded || !arg.starts_with("-") || arg == "-") {
      paths.emplace_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    // --name VALUE or --name=VALUE
    std::optional<std::string> inlineValue;
    // Cuts at the first "=", so "--jsonl-text=a=b" gives the key "a=b". From here on arg is the
    // bare name. An empty value, as in "--reports=", still counts as given, which is why
    // inlineValue is an optional and not a plain string.
    if (const auto eq = arg.find('='); eq != std::string_view::npos) {
      inlineValue = std::string(arg.substr(eq + 1));
      arg = arg.substr(0, eq);
    }
    const OptionRow* const row = FindRow(arg, inlineValue.has_value());
    if (row == nullptr) {
      throw UsageError{"unknown option \"" + std::string(arg) + "\" (see --help)"};
    }
    std::string value;
    if (row->value == OptionValue::None) {
      if (inlineValue) throw UsageError{std::string(arg) + " takes no value"};
    } else if (inlineValue) {
      value = std::move(*inlineValue);
    } else {
      // Only options with a required value get here: the InlineOnly row of --measures is chosen
      // only with "=", so in "--measures MTLD" the second word is a path.
      if (i + 1 >= arguments.size()) throw UsageError{std::string(arg) + " needs a value"};
      // The next argument is taken whatever it looks like, even with a leading dash; ++i keeps the
      // loop from reading it again as an option or path.
      value = std::string(arguments[++i]);
    }
    // Rows write in command-line order, so for options that assign, the last one given wins.
    row->parse(options, value);
    // --help and --version end the parsing at once and skip Complete, so they work without input
    // files. Arguments after them are not looked at, but an error before them is still thrown.
    if (options.action != BatchOptions::Action::Run) return options;
  }
  Complete(options, paths);
  return options;
}

std::string OptionsHelp() {
  // Carries the values a run without options would start from, so the defaults in the help are the
  // real ones.
  const BatchOptions defaults;
  std::string help;
  for (const OptionRow& row : BatchOptionTable()) {
    std::string line = "  " + std::string(row.name);
    if (row.value == OptionValue::Required) line += ' ';
    if (row.value == OptionValue::InlineOnly) line += '=';
    line += row.valueName;
    // "  --lag TEXT" has 12 characters and gets 13 spaces, which puts the description at column
    // 25. A name that reaches the column or passes it gets a single space, so it never runs into
    // its description.
    line.append(line.size() < kHelpColumn ? kHelpColumn - line.size() : 1, ' ');
    for (const char c : row.help) {
      line += c;
      if (c == '\n') line.append(kHelpColumn, ' ');
    }
    // A row that can show its value from the defaults takes precedence over the fixed text; if
    // both are empty, no brackets are printed.
    const std::string defaultText = row.shown ? row.shown(defaults) : row.defaultText;
    if (!defaultText.empty()) line += " [" + defaultText + "]";
    help += line + '\n';
    if (row.listed) help += row.listed();
  }
  return help;
}

}  // namespace lexidrift
