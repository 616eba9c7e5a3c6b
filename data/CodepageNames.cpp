// Prints, one a line and sorted, every name ICU knows a converter by: what --ansi-codepage takes.
// The build writes them into the bash completion. Names with converter options ("ISCII,version=0")
// are left out.

#include <unicode/ucnv.h>

#include <cstdio>
#include <iterator>
#include <set>
#include <string>

int main() {
  std::set<std::string> names;
  const int32_t count = ucnv_countAvailable();
  for (int32_t i = 0; i < count; ++i) {
    const char* name = ucnv_getAvailableName(i);
    UErrorCode status = U_ZERO_ERROR;
    const uint16_t aliases = ucnv_countAliases(name, &status);
    for (uint16_t a = 0; U_SUCCESS(status) && a < aliases; ++a) {
      const char* alias = ucnv_getAlias(name, a, &status);
      if (U_SUCCESS(status)) names.insert(alias);
    }
    names.insert(name);
  }
  for (auto it = names.begin(); it != names.end();) {
    it = it->find(',') == std::string::npos ? std::next(it) : names.erase(it);
  }
  for (const std::string& name : names) std::puts(name.c_str());
  return std::fflush(stdout) == 0 ? 0 : 1;
}
