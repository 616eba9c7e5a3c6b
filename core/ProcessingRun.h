#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/InputFile.h"
#include "core/RunMessages.h"
#include "core/TextReader.h"

namespace lexidrift {

class WordIdSink;

inline constexpr std::string_view kDoneMessage = "Done!";
inline constexpr std::string_view kLagRefusedMessage =
    "The lag size must be a whole number of at least 1.";

/// "The file "PATH" does not exist! The procedure will be terminated."
std::string MissingFileMessage(std::string_view path);

// The batch command's messages for settings out of their range, each naming the value as given.
/// `--mode must be 0, 1, 2, 3 or 4, not "GIVEN"`
std::string ModeRefusedMessage(std::string_view given);
/// `unknown code page "NAME"`
std::string UnknownCodepageMessage(std::string_view name);
/// `--mtld-threshold must be a decimal above 0 and below 1 with at most 9 decimals, not "GIVEN"`
std::string MtldThresholdRefusedMessage(std::string_view given);
/// `--hdd-draws must be a whole number of at least 1, not "GIVEN"`
std::string HddDrawsRefusedMessage(std::string_view given);

/// The error box's text for the exception being handled, which ended the reading of `path`
/// (empty: no file was at hand): the file's error, a decoder's or memory running out. Call it
/// only within a catch block for std::exception.
std::string FailureText(const std::string& path);

/// What a run takes besides its file list.
struct RunSettings {
  int modeIndex = 0;            // 0-4; any other index processes no file
  std::int32_t lagSize = 100;   // L; below 1 the run is refused
  std::string lagText = "100";  // used verbatim in report names
  bool caseSensitive = true;
  AnsiCodepage ansiCodepage;
  std::size_t pieceBytes = kPieceBytes;  // how much of a text is read at a time
  WordIdSink* idSink = nullptr;  // if set, also gets every text's word ids (a Measures, say)
};

enum class RunOutcome {
  Done,            // "Done!" was shown
  LagRefused,      // the lag size was below 1; nothing was examined
  MissingFile,     // a listed path is no existing file; nothing was processed
  InputCollision,  // a report would replace a listed input; nothing was processed
  Failed,          // an I/O error ended the run; earlier reports stay
  Cancelled,       // RunMessages::CancelRequested said so; every report set is whole or untouched
};

/// Checks the file list and cleans it in place (its empty lines before the first missing file
/// are deleted), and that no report would replace a listed input; then reads every listed file,
/// cuts it into words by the selected mode and writes its four reports. Reports every message
/// through `messages`.
RunOutcome ProcessingRun(std::vector<std::string>& fileList, const RunSettings& settings,
                         RunMessages& messages);

}  // namespace lexidrift
