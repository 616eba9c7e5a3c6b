// lexidrift-naive: the baseline that recounts every window, for bench/compare.sh. Prints the
// same summary line as `lexidrift-batch --summary`, so the two can be checked against each other.

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <string_view>

#include "bench/NaiveRecount.h"
#include "core/FileIO.h"
#include "core/LagSize.h"

namespace {
std::string Ratio(std::uint64_t sum, std::uint64_t tokenTotal) {
  if (tokenTotal == 0) return "NA";
  char text[32];
  std::snprintf(text, sizeof text, "%.10f",
                static_cast<double>(sum) / static_cast<double>(tokenTotal));
  return text;
}
}  // namespace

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
    const auto s = lexidrift::bench::NaiveRecount(lexidrift::bench::StandardWords(path), lag);
    std::cout << "path\twords\ttrials\tmattr\thapax_ratio\n"
              << path << '\t' << s.words << '\t' << s.trials << '\t'
              << Ratio(s.typeSum, s.tokenTotal) << '\t' << Ratio(s.hapaxSum, s.tokenTotal) << '\n';
  } catch (const lexidrift::RunError& error) {
    std::cerr << error.what() << '\n';
    return 1;
  }
  return 0;
}
