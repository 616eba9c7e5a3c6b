#pragma once

// What ends a run before its end, and the texts it shows for it: the errors the core throws and
// the messages made from them.

#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lexidrift {

/// An I/O failure that ends a processing run. Its message names the file and the operating
/// system's reason, e.g. `Cannot open file "a.txt". No such file or directory`.
class RunError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// A failure of the text being processed, told without its path: the run names the file, as
/// `Cannot <action> file "<path>". <reason>` (the reason being what()).
class TextError : public std::runtime_error {
 public:
  TextError(std::string action, const std::string& reason)
      : std::runtime_error(reason), action_(std::move(action)) {}
  const std::string& Action() const { return action_; }

 private:
  std::string action_;
};

/// A decoder failed (ICU gave an error status); the run names the file with it.
class DecodeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// Thrown while a text is read once RunMessages::CancelRequested() says so.
struct RunCancelled {};

/// `Cannot <action> file "<path>". <reason for errno_value>`
std::string FileErrorMessage(std::string_view action, std::string_view path, int errno_value);
/// `Cannot <action> file "<path>". <reason>`
std::string FileErrorMessage(std::string_view action, std::string_view path,
                             std::string_view reason);

/// "The file "PATH" does not exist! The procedure will be terminated."
std::string MissingFileMessage(std::string_view path);

inline constexpr std::string_view kLagRefusedMessage =
    "The lag size must be a whole number of at least 1.";

// The batch command's messages for settings out of their range, each naming the value as given.
/// `--mode must be 0, 1, 2, 3 or 4, not "GIVEN"`, the numbers from the modes' table
std::string ModeRefusedMessage(std::string_view given);
/// `unknown code page "NAME"`
std::string UnknownCodepageMessage(std::string_view name);
/// `--mtld-threshold must be a decimal above 0 and below 1 with at most 9 decimals, not "GIVEN"`
std::string MtldThresholdRefusedMessage(std::string_view given);
/// `--hdd-draws must be a whole number of at least 1, not "GIVEN"`
std::string HddDrawsRefusedMessage(std::string_view given);
/// `--measures names no measure "A", "B"; the measures are TTR, RTTR, ...` (names as given)
std::string UnknownMeasuresMessage(const std::vector<std::string>& names);

/// The error box's text for the exception being handled, which ended the reading of `path`
/// (empty: no file was at hand): the file's error, the text's, a decoder's or memory running out.
/// Call it only within a catch block for std::exception.
std::string FailureText(const std::string& path);

/// The text the standard error box shows for `message`: a full stop is added unless the last
/// character is "." or any other character whose code is no higher than U+002E.
std::string ErrorBoxText(std::string message);

}  // namespace lexidrift
