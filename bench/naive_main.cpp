// lexidrift-naive: the baseline that recounts every window, for bench/compare.sh. Prints the
// same summary line as `lexidrift-batch --summary`, so the two can be checked against each other.

#include <cstdlib>
#include <iostream>
#include <string>
#include <string_view>

#include "lexidrift/LagSize.h"
#include "lexidrift/RunErrors.h"
#include "lexidrift/TableColumns.h"
#include "lexidrift/TsvOutput.h"
#include "tests/reference/NaiveRecount.h"

int main(int argc, char** argv) {
  if (argc != 4 || std::string_view(argv[1]) != "--lag") {
    std::cerr << "usage: lexidrift-naive --lag L FILE\n";
    return 2;
  }
  const std::int32_t lag = lexidrift::ReadLagSize(argv[2]);
  if (lag < 1) {
    std::cerr << "lexidrift-naive: the lag size must be at least 1\n";
    return 2;
  }
  const std::string path = argv[3];
  try {
    const auto s = lexidrift::NaiveRecount(lexidrift::StandardWords(path), lag);
    std::cout << lexidrift::TsvHeader(lexidrift::SummaryColumns({})) << '\n'
              << lexidrift::TsvLine(path, lexidrift::SummaryColumns(s)) << '\n';
  } catch (const lexidrift::RunError& error) {
    std::cerr << error.what() << '\n';
    return 1;
  }
  return 0;
}
