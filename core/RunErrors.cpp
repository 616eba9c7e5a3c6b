/*
 * Builds the texts that tell the user why a run failed or an option was refused. Most functions
 * only put a message together; FailureText turns the exception being handled into one, and
 * ErrorBoxText gives it its closing full stop.
 */
#include "lexidrift/RunErrors.h"

#include <new>
#include <system_error>

#include "lexidrift/InputModes.h"
#include "lexidrift/MeasureList.h"

namespace lexidrift {

std::string FileErrorMessage(std::string_view action, std::string_view path, int errno_value) {
  return FileErrorMessage(action, path, std::generic_category().message(errno_value));
}

std::string FileErrorMessage(std::string_view action, std::string_view path,
                             std::string_view reason) {
  std::string message = "Cannot ";
  message += action;
  message += " file \"";
  message += path;
  message += "\". ";
  message += reason;
  return message;
}

std::string MissingFileMessage(std::string_view path) {
  std::string message = "The file \"";
  message += path;
  message += "\" does not exist! The procedure will be terminated.";
  return message;
}

// The modes are listed by index, so three of them would read "0, 1 or 2".
std::string ModeRefusedMessage(std::string_view given) {
  std::string message = "--mode must be ";
  for (std::size_t i = 0; i < kInputModes.size(); ++i) {
    if (i > 0) message += i + 1 == kInputModes.size() ? " or " : ", ";
    message += std::to_string(i);
  }
  return message + ", not \"" + std::string(given) + '"';
}

std::string UnknownCodepageMessage(std::string_view name) {
  return "unknown code page \"" + std::string(name) + '"';
}

std::string MtldThresholdRefusedMessage(std::string_view given) {
  return "--mtld-threshold must be a decimal above 0 and below 1 with at most 9 decimals, not \"" +
         std::string(given) + '"';
}

// The names not known are quoted, and the list of all measures follows, so that the user can
// correct the option from the message alone.
std::string UnknownMeasuresMessage(const std::vector<std::string>& names) {
  std::string message = "--measures names no measure";
  for (std::size_t i = 0; i < names.size(); ++i) {
    message += i == 0 ? " \"" : ", \"";
    message += names[i];
    message += '"';
  }
  message += "; the measures are";
  for (std::size_t i = 0; i < kMeasures.size(); ++i) {
    message += i == 0 ? " " : ", ";
    message += kMeasures[i].name;
  }
  return message;
}

std::string HddDrawsRefusedMessage(std::string_view given) {
  return "--hdd-draws must be a whole number of at least 1, not \"" + std::string(given) + '"';
}

// To be called from within a catch block: the bare throw raises the current exception again to
// sort it by type, and with none being handled it would end the program. The first handler that
// fits is taken, so std::exception has to stay last.
std::string FailureText(const std::string& path) {
  try {
    throw;
  } catch (const RunError& error) {
    return ErrorBoxText(error.what());
  } catch (const TextError& error) {
    // A TextError brings its own action, while a DecodeError below is always about reading.
    return ErrorBoxText(FileErrorMessage(error.Action(), path, error.what()));
  } catch (const DecodeError& error) {
    return ErrorBoxText(FileErrorMessage("read", path, error.what()));
  } catch (const std::bad_alloc&) {
    // An empty path means there is no file to name.
    return ErrorBoxText(path.empty() ? std::string("Out of memory")
                                     : FileErrorMessage("read", path, "Out of memory"));
  } catch (const std::exception& error) {
    // Whatever else fails still ends in the error box.
    return ErrorBoxText(error.what());
  }
}

// "Out of memory" gains a full stop, while a message ending in ".", "!" or a double quote stays as
// it is. The cast matters where char is signed: bytes from 0x80 up would otherwise compare as
// negative.
std::string ErrorBoxText(std::string message) {
  // A UTF-8 string's last byte is above "." whenever its last character is.
  if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') message += '.';
  return message;
}

}  // namespace lexidrift
