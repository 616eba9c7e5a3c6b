#pragma once

// The batch command's options, each defined once in a table: its name, its value, its help, how
// its value is read into the settings and, where it has one, its default as the settings hold
// it. The parser, --help, the manual page and the completion are made from the table.

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "lexidrift/MeasureSelection.h"
#include "lexidrift/MeasureSettings.h"
#include "lexidrift/ProcessingRun.h"
#include "lexidrift/TableColumns.h"

namespace lexidrift {

/// What the command line asks for.
struct BatchOptions {
  /// What the command does: a run, or only print its help or version.
  enum class Action { Run, Help, Version };
  BatchOptions();  // the run's jobs: the cores it may run on

  Action action = Action::Run;
  RunSettings settings;  // its `measures` set once the command line is read, with --measures
  std::vector<std::string> fileList;
  bool listGiven = false;
  bool summary = false;
  TableFormat format = TableFormat::Tsv;
  bool formatGiven = false;
  bool quiet = false;
  bool measures = false;
  MeasureSettings measureSettings;
  MeasureSelection selection;  // the measures --measures=NAMES chose, or --measures alone
};

/// A usage error: the message after "lexidrift-batch: ".
struct UsageError {
  std::string message;
};

/// Whether an option takes a value: none, the next argument or after "=" (--name VALUE,
/// --name=VALUE), or only after "=" (--measures=NAMES beside --measures).
enum class OptionValue { None, Required, InlineOnly };

/// One option of the table.
struct OptionRow {
  std::string_view name;       // "--lag"
  OptionValue value;           // whether it takes one, and how
  std::string_view valueName;  // "TEXT", in --help
  /// What --help says of it, its lines broken as printed (each continuation line is indented
  /// under the first); its default, if any, follows in brackets.
  std::string help;
  /// The default --help gives: the settings' own value where the option sets one.
  std::string defaultText;
  /// Reads the value (empty for an option without one) into the options; throws UsageError.
  void (*parse)(BatchOptions& options, const std::string& value);
  /// For an option whose default comes from the settings: its setting as --help writes it, so
  /// that the default and each value read can be compared with what the help says.
  std::string (*shown)(const BatchOptions& options) = nullptr;
  /// Lines --help lists under the option's own, as they are (the input modes).
  std::string (*listed)() = nullptr;
};

/// The options, in the order --help lists them.
std::span<const OptionRow> BatchOptionTable();

/// The names --format takes, by TableFormat.
std::string_view FormatName(TableFormat format);

/// Reads the arguments after the program's name. Stops at --help or --version (Action); throws
/// UsageError for the first argument refused, or when the options do not go together.
BatchOptions ParseBatchOptions(std::span<const std::string_view> arguments);

/// The option lines of --help, from the table.
std::string OptionsHelp();

}  // namespace lexidrift
