#include "core/JsonLinesInput.h"

#include <simdjson.h>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include "core/WordTable.h"
#include "lexidrift/RunErrors.h"

namespace lexidrift {

namespace {

constexpr std::size_t kReadBytes = std::size_t{1} << 20;

// The JSON string `key` for messages: "text". Appended, as g++ 12 at -O3 takes a literal plus a
// string for an overlapping copy (-Wrestrict).
std::string Quoted(std::string_view key) {
  std::string quoted(1, '"');
  quoted += key;
  quoted += '"';
  return quoted;
}

}  // namespace

struct JsonLinesReader::Parser {
  simdjson::dom::parser dom;
};

JsonLinesReader::JsonLinesReader(std::string path, const JsonLinesKeys& keys)
    : path_(std::move(path)), keys_(keys), parser_(std::make_unique<Parser>()) {
  if (path_.find('\0') != std::string::npos) {
    throw RunError(FileErrorMessage("open", path_, ENOENT));
  }
  int error = 0;
  file_ = platform::Open(path_, platform::kRead | platform::kMayBlock, error);
  if (file_ == platform::kNoHandle) throw RunError(FileErrorMessage("open", path_, error));
  platform::FileStatus info;
  if ((error = platform::StatusOf(file_, info)) != 0) {
    platform::Close(std::exchange(file_, platform::kNoHandle));
    throw RunError(FileErrorMessage("open", path_, error));
  }
  size_ = info.size;
  modifiedSeconds_ = info.modifiedSeconds;
  modifiedNanoseconds_ = info.modifiedNanoseconds;
}

JsonLinesReader::~JsonLinesReader() { platform::Close(file_); }

bool JsonLinesReader::ReadLine() {
  line_.clear();
  for (;;) {
    const std::size_t end = buffer_.find('\n', taken_);
    if (end != std::string::npos) {
      line_.append(buffer_, taken_, end - taken_);
      taken_ = end + 1;
      break;
    }
    line_.append(buffer_, taken_);
    buffer_.clear();
    taken_ = 0;
    if (ended_) {
      if (line_.empty()) return false;  // no line after the last break
      break;
    }
    ReadMore();
  }
  ++lineNumber_;
  if (line_.ends_with('\r')) line_.pop_back();
  return true;
}

void JsonLinesReader::ReadMore() {
  // Up to the size the file had when opened, so that a file that grows has an end.
  const std::size_t wanted =
      size_ == 0
          ? kReadBytes
          : static_cast<std::size_t>(std::min<std::uint64_t>(kReadBytes, size_ - bytesRead_));
  buffer_.resize(wanted);
  int error = 0;
  const std::ptrdiff_t read = platform::ReadAt(file_, buffer_.data(), wanted, bytesRead_, error);
  if (read < 0) throw RunError(FileErrorMessage("read", path_, error));
  const auto got = static_cast<std::size_t>(read);
  buffer_.resize(got);
  bytesRead_ += got;
  if (size_ != 0 && got < wanted) Changed();  // it ends before its size: cut while it was read
  ended_ = size_ == 0 ? got == 0 : bytesRead_ == size_;
  if (ended_ || size_ == 0) {
    // What was read is the file as it was opened only if its size and time are still those.
    platform::FileStatus info;
    if ((error = platform::StatusOf(file_, info)) != 0) {
      throw RunError(FileErrorMessage("read", path_, error));
    }
    if (info.size != size_ || info.modifiedSeconds != modifiedSeconds_ ||
        info.modifiedNanoseconds != modifiedNanoseconds_) {
      Changed();
    }
  }
}

void JsonLinesReader::Changed() const {
  throw RunError(FileErrorMessage("read", path_, "The file changed while it was read"));
}

void JsonLinesReader::Fail(std::string_view reason) const {
  throw RunError(FileErrorMessage(
      "read", path_, "Line " + std::to_string(lineNumber_) + ": " + std::string(reason)));
}

std::optional<JsonLinesText> JsonLinesReader::Next() {
  if (!ReadLine()) return std::nullopt;
  const std::size_t size = line_.size();
  if (size == 0) Fail("an empty line, not a JSON object");
  line_.resize(size + simdjson::SIMDJSON_PADDING);  // the parser reads past the end
  simdjson::dom::element document;
  const simdjson::error_code error = parser_->dom.parse(line_.data(), size, false).get(document);
  if (error != simdjson::SUCCESS) {
    std::string reason = "not valid JSON: ";
    reason += simdjson::error_message(error);
    while (reason.ends_with('.')) reason.pop_back();
    Fail(reason);
  }
  simdjson::dom::object object;
  if (document.get_object().get(object) != simdjson::SUCCESS) Fail("not a JSON object");

  JsonLinesText text;
  text.line = lineNumber_;
  simdjson::dom::element value;
  if (object.at_key(keys_.text).get(value) != simdjson::SUCCESS) {
    Fail(Quoted(keys_.text) + " is missing");
  }
  std::string_view characters;
  if (value.get_string().get(characters) != simdjson::SUCCESS) {
    Fail(Quoted(keys_.text) + " is not a string");
  }
  text.text = characters;
  if (keys_.id) {
    simdjson::dom::element id;
    if (object.at_key(*keys_.id).get(id) != simdjson::SUCCESS)
      Fail(Quoted(*keys_.id) + " is missing");
    std::string_view idText;
    if (id.get_string().get(idText) == simdjson::SUCCESS) {
      text.name = idText;
    } else if (id.is_number()) {
      text.name = simdjson::minify(id);
    } else {
      Fail(Quoted(*keys_.id) + " is neither a string nor a number");
    }
    text.fileName = SafeFileName(text.name);
  } else {
    text.name = path_ + ":" + std::to_string(lineNumber_);
    text.fileName = std::to_string(lineNumber_);
  }
  return text;
}

std::string SafeFileName(std::string_view name) {
  constexpr std::size_t kLongest = 160;
  std::string safe;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const auto byte = static_cast<unsigned char>(name[i]);
    if (byte < 0x20 || byte == 0x7F || byte == '/' || byte == '%' || (i == 0 && byte == '.')) {
      char escaped[4];
      std::snprintf(escaped, sizeof escaped, "%%%02X", byte);
      safe += escaped;
    } else {
      safe += name[i];
    }
  }
  if (safe.size() <= kLongest) return safe;
  std::size_t cut = kLongest;
  while (cut > 0 && (static_cast<unsigned char>(safe[cut]) & 0xC0) == 0x80) --cut;  // whole
  char hash[24];
  std::snprintf(hash, sizeof hash, "~%016llx",
                static_cast<unsigned long long>(WordTable::Hash(name)));
  return safe.substr(0, cut) + hash;
}

}  // namespace lexidrift
