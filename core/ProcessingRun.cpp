// The processing run, and the flow it follows through the core, a file for each step:
//   FileList     the list check: existing files, and no report that would replace an input;
//   InputFile    each input read a piece at a time, up to its size when opened;
//   TextReader   decoding by the byte-order mark or the ANSI code page (TextRules.h);
//   TextCutter   cutting into words by the input mode (InputModes.h, TextRules.h);
//   WordTable    an id for every distinct word;
//   RunState     the window's counts, its series kept in temporaries as they come;
//   Measures     the lexical-diversity measures (--measures), from the word ids of the text;
//   TextReports  the four reports, each given its name once complete (ReportFile where that
//                cannot serve).

#include "core/ProcessingRun.h"

#include <exception>
#include <new>

#include "core/FileList.h"
#include "core/InputModes.h"
#include "core/Measures.h"
#include "core/RunErrors.h"
#include "core/RunState.h"
#include "core/TextCutter.h"

namespace lexidrift {

namespace {

// Reads and cuts one text, computes its measures if asked to, then writes its reports. Its input is
// closed before they are begun; a cancel stops it only until then.
void ProcessFile(const std::string& path, std::size_t index, std::size_t count, InputMode mode,
                 const RunSettings& settings, const ReportNameStates& states, RunState& state,
                 RunMessages& messages) {
  const std::string base = ReportBase(path, settings.lagText);
  {
    InputFile input(path);
    messages.FileStarted(path, index, count, input.SizeWhenOpened());
    state.BeginReports(base, &states);
    CutText(input, settings.ansiCodepage, mode, state, &messages, settings.pieceBytes);
    input.CheckUnchanged();
  }
  if (settings.measures != nullptr) settings.measures->TextEnded();
  ReadyReports ready;
  const TextSummary summary = state.FinishText(base, ready);
  if (!ready.Empty()) ready.Place();
  messages.TextFinished(path, summary);
}

}  // namespace

RunOutcome ProcessingRun(std::vector<std::string>& fileList, const RunSettings& settings,
                         RunMessages& messages) {
  if (settings.lagSize < 1) {
    messages.ShowMessage(std::string(kLagRefusedMessage));
    return RunOutcome::LagRefused;
  }
  std::string current;  // the file being processed, named by errors that know no file
  try {
    RunState state(settings.lagSize, settings.lagText, settings.caseSensitive);
    state.SetIdSink(settings.measures);
    std::vector<FileIdentity> identities;
    if (const auto missing = CheckFileList(fileList, &identities)) {
      messages.ShowMessage(MissingFileMessage(*missing));
      return RunOutcome::MissingFile;
    }
    const auto mode = InputModeFromIndex(settings.modeIndex);
    if (!mode) {
      messages.ShowMessage(std::string(kDoneMessage));
      return RunOutcome::Done;
    }
    std::vector<ReportNameStates> states;
    const auto reportBase = [&](const std::string& path) {
      return ReportBase(path, settings.lagText);
    };
    if (const auto collision = FindReportCollision(fileList, identities, reportBase, &states)) {
      messages.ShowMessage(ReportCollisionMessage(*collision));
      return RunOutcome::InputCollision;
    }
    for (std::size_t i = 0; i < fileList.size(); ++i) {
      if (messages.CancelRequested()) return RunOutcome::Cancelled;
      current = fileList[i];
      ProcessFile(current, i, fileList.size(), *mode, settings, states[i], state, messages);
    }
  } catch (const RunCancelled&) {
    return RunOutcome::Cancelled;  // the state's temporaries go with it
  } catch (const std::exception&) {
    messages.ShowError(FailureText(current));
    return RunOutcome::Failed;
  }
  messages.ShowMessage(std::string(kDoneMessage));
  return RunOutcome::Done;
}

}  // namespace lexidrift
