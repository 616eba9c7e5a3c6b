/*
 * Builds names for temporaries from the host, the process id and the caller's number, so within
 * one process they differ only if `n` does.
 */
#include "core/HiddenNames.h"

#include <cctype>

#include "core/platform/Platform.h"

namespace lexidrift {

const std::string& HiddenNamePrefix() {
  static const std::string prefix = [] {
    std::string host = platform::HostName().substr(0, 64);
    for (char& c : host) {
      // The cast matters because isalnum is undefined for negative char values.
      if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.') c = '_';
    }
    return ".lexidrift-" + host + "-";
  }();
  return prefix;
}

std::string HiddenName(std::uint64_t n) {
  std::string name = HiddenNamePrefix();
  name += std::to_string(platform::ProcessId());
  name += '-';
  name += std::to_string(n);
  return name;
}

}  // namespace lexidrift
