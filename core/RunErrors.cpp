#include "core/RunErrors.h"

#include <system_error>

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

std::string ErrorBoxText(std::string message) {
  // A UTF-8 string's last byte is above "." whenever its last character is.
  if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') message += '.';
  return message;
}

}  // namespace lexidrift
