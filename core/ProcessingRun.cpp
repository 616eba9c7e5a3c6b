#include "core/ProcessingRun.h"

#include <sys/stat.h>

#include <exception>
#include <new>
#include <optional>

#include "core/FileIO.h"
#include "core/InputModes.h"
#include "core/RunState.h"

namespace lexidrift {

namespace {

// Deletes the empty lines and stops at the first line that names no existing file, which is
// returned; empty lines after it stay, as they were never examined.
std::optional<std::string> CheckFileList(std::vector<std::string>& fileList) {
  std::size_t kept = 0;
  std::size_t examined = 0;
  std::optional<std::string> missing;
  for (; examined < fileList.size(); ++examined) {
    std::string& line = fileList[examined];
    if (line.empty()) continue;
    if (!IsExistingFile(line)) {
      missing = line;
      break;
    }
    if (kept != examined) fileList[kept] = std::move(line);
    ++kept;
  }
  fileList.erase(fileList.begin() + static_cast<std::ptrdiff_t>(kept),
                 fileList.begin() + static_cast<std::ptrdiff_t>(examined));
  return missing;
}

// The size of the file at `path`, or 0 if it cannot be examined (reading it then fails).
std::uint64_t FileSize(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
}

void ProcessFile(const std::string& path, InputMode mode, const AnsiCodepage& ansi, RunState& state,
                 RunMessages& messages) {
  {
    const FileBytes bytes = ReadWholeFile(path);
    CutText(bytes.view(), ansi, mode, state);
  }  // the text is released before its reports are written
  const TextSummary summary = state.FinishText(path);
  messages.TextFinished(path, summary);
}

}  // namespace

std::string MissingFileMessage(std::string_view path) {
  std::string message = "The file \"";
  message += path;
  message += "\" does not exist! The procedure will be terminated.";
  return message;
}

RunOutcome ProcessingRun(std::vector<std::string>& fileList, const RunSettings& settings,
                         RunMessages& messages) {
  if (settings.lagSize < 1) {
    messages.ShowMessage(std::string(kLagRefusedMessage));
    return RunOutcome::LagRefused;
  }
  try {
    RunState state(settings.lagSize, settings.lagText, settings.caseSensitive);
    state.SetIdSink(settings.idSink);
    if (const auto missing = CheckFileList(fileList)) {
      messages.ShowMessage(MissingFileMessage(*missing));
      return RunOutcome::MissingFile;
    }
    if (const auto mode = InputModeFromIndex(settings.modeIndex)) {
      for (std::size_t i = 0; i < fileList.size(); ++i) {
        if (messages.CancelRequested()) return RunOutcome::Cancelled;
        messages.FileStarted(fileList[i], i, fileList.size(), FileSize(fileList[i]));
        ProcessFile(fileList[i], *mode, settings.ansiCodepage, state, messages);
      }
    }
  } catch (const RunError& error) {
    messages.ShowError(ErrorBoxText(error.what()));
    return RunOutcome::Failed;
  } catch (const std::bad_alloc&) {
    messages.ShowError(ErrorBoxText("Out of memory"));
    return RunOutcome::Failed;
  } catch (const std::exception& error) {
    // Whatever else fails (a thread that cannot start, say) still ends in the error box.
    messages.ShowError(ErrorBoxText(error.what()));
    return RunOutcome::Failed;
  }
  messages.ShowMessage(std::string(kDoneMessage));
  return RunOutcome::Done;
}

}  // namespace lexidrift
