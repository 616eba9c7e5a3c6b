// lexidrift-file-floor: what the file system alone asks of a corpus's reports, the floor under the
// per-text cost of bench/corpus.sh. For each text of a list it writes four files of the sizes of
// that text's reports (found beside it, from an earlier run), each created under a temporary name,
// written and renamed to its own name, first where none is yet ("new"), then over the files of the
// first pass ("replacing"); prints the microseconds per text of each pass, and removes the files.

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "lexidrift/ReportNames.h"

namespace {

struct FloorFile {
  std::string name;
  std::string temporary;
  std::string bytes;
};

bool WriteAndRename(const FloorFile& file) {
  const int fd = ::open(file.temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  const bool written =
      ::write(fd, file.bytes.data(), file.bytes.size()) == static_cast<ssize_t>(file.bytes.size());
  return ::close(fd) == 0 && written && ::rename(file.temporary.c_str(), file.name.c_str()) == 0;
}

// The microseconds per text of writing every file once.
double Pass(const std::vector<FloorFile>& files, std::size_t texts) {
  const auto start = std::chrono::steady_clock::now();
  for (const FloorFile& file : files) {
    if (!WriteAndRename(file)) {
      std::perror(file.name.c_str());
      std::exit(1);
    }
  }
  const std::chrono::duration<double, std::micro> spent = std::chrono::steady_clock::now() - start;
  return spent.count() / static_cast<double>(texts);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: lexidrift-file-floor LIST LAG_TEXT\n";
    return 2;
  }
  std::ifstream list(argv[1]);
  std::vector<FloorFile> files;
  std::size_t texts = 0;
  for (std::string path; std::getline(list, path);) {
    if (path.empty()) continue;
    ++texts;
    for (const lexidrift::ReportRow& report : lexidrift::kReports) {
      const std::string reportName =
          lexidrift::ReportName(lexidrift::ReportBase(path, argv[2]), report.kind);
      std::ifstream in(reportName, std::ios::binary);
      if (!in) {
        std::cerr << "lexidrift-file-floor: no report " << reportName << " (run the list once)\n";
        return 1;
      }
      FloorFile file;
      file.bytes.assign(std::istreambuf_iterator<char>(in), {});
      file.name = reportName + ".floor";
      file.temporary = reportName + ".floor-new";
      files.push_back(std::move(file));
    }
  }
  const double fresh = Pass(files, texts);
  const double replacing = Pass(files, texts);
  for (const FloorFile& file : files) std::filesystem::remove(file.name);
  std::printf("%.1f %.1f\n", fresh, replacing);
  return 0;
}
