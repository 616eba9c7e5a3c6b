#include "core/RunMessages.h"

namespace lexidrift {

std::string ErrorBoxText(std::string message) {
  // A UTF-8 string's last byte is above "." whenever its last character is.
  if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') message += '.';
  return message;
}

}  // namespace lexidrift
