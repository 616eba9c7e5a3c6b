#pragma once

// What a program run from a terminal or console needs of the system: its arguments, its standard
// streams, and whole files or standard input read in pieces.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace lexidrift {

/// Readies the process for a command-line run: the standard streams in binary (CR LF stays
/// CR LF, Ctrl-Z is a byte), and a write past the file size limit failing with "File too large"
/// instead of ending the program.
void PrepareCommandLine();

#if defined(_WIN32)
/// The program's arguments as UTF-8, from the system's UTF-16 ones (wmain's).
std::vector<std::string> ArgumentsAsUtf8(int argc, wchar_t** argv);
#endif

/// 0 if standard output is open, else the errno (EBADF): a closed descriptor 1 would be taken by
/// the first report opened.
int StandardOutputError();

/// True if the standard stream (1 or 2) is a terminal or console.
bool StreamIsTerminal(int stream);

/// `text` for a terminal: its control characters (C0 but those in `kept`, DEL, and C1 in UTF-8)
/// written visibly as \xHH (\u0080-\u009F for C1), as `ls` shows names, so that a name cannot
/// move the cursor, clear the screen or retitle the window. Files and pipes get the bytes as
/// they are.
std::string VisibleOnTerminal(std::string_view text, std::string_view kept = {});

/// True if standard error is a terminal or console, which shows the progress line.
bool ProgressLineShows();

/// True if the progress line is rewritten there with escape sequences (a POSIX terminal), false
/// if with a carriage return and spaces (a Windows console, whose mode is left as it is).
bool ProgressLineErasesWithEscapes();

/// Reads the file at `path`, or standard input for "-", to its end in pieces given to `take`,
/// waiting on a pipe or FIFO as it must. 0, or the errno; `action` says what failed ("open" or
/// "read"). A folder fails to open with EISDIR.
int ReadInPieces(const std::string& path, const std::function<void(std::string_view)>& take,
                 std::string& action);

}  // namespace lexidrift
