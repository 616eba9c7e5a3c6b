#include "core/JsonLinesInput.h"

#include <simdjson.h>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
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

// simdjson's message as a reason: "not valid JSON: ..." without its full stop.
std::string NotValid(simdjson::error_code error) {
  std::string reason = "not valid JSON: ";
  reason += simdjson::error_message(error);
  while (reason.ends_with('.')) reason.pop_back();
  return reason;
}

// The first \uXXXX escape of a surrogate without its other half in the JSON string `raw` (with
// its quotes), as written there; empty when there is none.
std::string UnpairedSurrogate(std::string_view raw) {
  const auto unit = [&](std::size_t at) -> int {
    if (at + 6 > raw.size() || raw[at] != '\\' || raw[at + 1] != 'u') return -1;
    unsigned value = 0;
    for (std::size_t i = at + 2; i < at + 6; ++i) {
      const char c = raw[i];
      const int digit = c >= '0' && c <= '9'   ? c - '0'
                        : c >= 'a' && c <= 'f' ? c - 'a' + 10
                        : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                               : -1;
      if (digit < 0) return -1;
      value = value * 16 + static_cast<unsigned>(digit);
    }
    return static_cast<int>(value);
  };
  for (std::size_t at = 0; at < raw.size(); ++at) {
    if (raw[at] != '\\') continue;
    const int first = unit(at);
    if (first < 0) {
      ++at;  // another escape: its letter is no escape's start
      continue;
    }
    if (first >= 0xD800 && first <= 0xDBFF) {
      const int second = unit(at + 6);
      if (second >= 0xDC00 && second <= 0xDFFF) {
        at += 11;
        continue;
      }
    }
    if (first >= 0xD800 && first <= 0xDFFF) return std::string(raw.substr(at, 6));
    at += 5;
  }
  return {};
}

// The JSON string `raw` (with its quotes, valid but for unpaired surrogates) decoded with the
// surrogates U+DC80-U+DCFF standing for the bytes 0x80-0xFF, as Python's "surrogateescape" and
// the batch command's own JSON Lines write the bytes of a name that are not UTF-8. Nothing where
// another unpaired surrogate stands in it.
std::optional<std::string> DecodeEscapedBytes(std::string_view raw) {
  if (raw.size() < 2 || raw.front() != '"') return std::nullopt;
  const auto unit = [&](std::size_t at) -> long {
    if (at + 6 > raw.size() || raw[at] != '\\' || raw[at + 1] != 'u') return -1;
    const std::string digits(raw.substr(at + 2, 4));
    char* end = nullptr;
    const long value = std::strtol(digits.c_str(), &end, 16);
    return end == digits.c_str() + 4 ? value : -1;
  };
  const auto putUtf8 = [](std::string& out, unsigned long c) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | c >> 6);
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | c >> 12);
      out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | c >> 18);
      out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
      out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  };
  std::string out;
  for (std::size_t at = 1; at < raw.size(); ++at) {
    const char c = raw[at];
    if (c == '"') return out;
    if (c != '\\') {
      out += c;
      continue;
    }
    if (at + 1 >= raw.size()) return std::nullopt;
    const char escaped = raw[at + 1];
    static constexpr std::string_view kFrom = "\"\\/bfnrt";
    static constexpr std::string_view kTo = "\"\\/\b\f\n\r\t";
    if (const std::size_t which = kFrom.find(escaped); which != std::string_view::npos) {
      out += kTo[which];
      ++at;
      continue;
    }
    const long first = unit(at);
    if (first < 0) return std::nullopt;
    at += 5;
    if (first >= 0xD800 && first <= 0xDBFF) {
      const long second = unit(at + 1);
      if (second < 0xDC00 || second > 0xDFFF) return std::nullopt;
      putUtf8(out, 0x10000 + ((static_cast<unsigned long>(first) - 0xD800) << 10) +
                       (static_cast<unsigned long>(second) - 0xDC00));
      at += 6;
    } else if (first >= 0xDC80 && first <= 0xDCFF) {
      out += static_cast<char>(first - 0xDC00);  // an escaped byte
    } else if (first >= 0xDC00 && first <= 0xDFFF) {
      return std::nullopt;
    } else {
      putUtf8(out, static_cast<unsigned long>(first));
    }
  }
  return std::nullopt;
}

}  // namespace

struct JsonLinesReader::Parser {
  simdjson::ondemand::parser parser;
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
  statedSize_ = info.size;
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
  // What was read is the file as it was opened only if its size and time are still those.
  const auto unchanged = [&] {
    platform::FileStatus info;
    if ((error = platform::StatusOf(file_, info)) != 0) {
      throw RunError(FileErrorMessage("read", path_, error));
    }
    return info.size == statedSize_ && info.modifiedSeconds == modifiedSeconds_ &&
           info.modifiedNanoseconds == modifiedNanoseconds_;
  };
  if (size_ != 0 && got < wanted) {
    // It ends before its size. At its first read, and otherwise as it was opened, its size says
    // more than it holds (sysfs): it ends there. Elsewhere it was cut while it was read.
    if (bytesRead_ != got || !unchanged()) Changed();
    size_ = bytesRead_;
  }
  ended_ = size_ == 0 ? got == 0 : bytesRead_ == size_;
  if ((ended_ || size_ == 0) && !unchanged()) Changed();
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
  // A file may start with a byte-order mark, as a list may.
  if (lineNumber_ == 1 && line_.starts_with("\xEF\xBB\xBF")) line_.erase(0, 3);
  const std::size_t size = line_.size();
  if (size == 0) Fail("an empty line, not a JSON object");
  line_.resize(size + simdjson::SIMDJSON_PADDING);  // the parser reads past the end
  simdjson::ondemand::document document;
  simdjson::error_code error =
      parser_->parser.iterate(line_.data(), size, line_.size()).get(document);
  if (error != simdjson::SUCCESS) Fail(NotValid(error));
  simdjson::ondemand::json_type type;
  if ((error = document.type().get(type)) != simdjson::SUCCESS) Fail(NotValid(error));
  if (type != simdjson::ondemand::json_type::object) Fail("not a JSON object");
  simdjson::ondemand::object object;
  if ((error = document.get_object().get(object)) != simdjson::SUCCESS) Fail(NotValid(error));

  // The string `value` at `key`, or the failure that says why it has none (`what`: "the text").
  const auto stringAt = [&](simdjson::ondemand::value& value, std::string_view key,
                            std::string_view what, bool escapedBytes) {
    std::string_view characters;
    const simdjson::error_code failure = value.get_string().get(characters);
    if (failure == simdjson::SUCCESS) return std::string(characters);
    if (failure == simdjson::STRING_ERROR && escapedBytes) {
      // A name may hold bytes that are no UTF-8, as the surrogates that stand for them.
      if (auto decoded = DecodeEscapedBytes(value.raw_json_token())) return std::move(*decoded);
    }
    if (failure == simdjson::STRING_ERROR) {
      const std::string surrogate = UnpairedSurrogate(value.raw_json_token());
      if (!surrogate.empty()) {
        Fail(std::string(what) + " holds an unpaired surrogate (" + surrogate +
             "), which has no UTF-8 form");
      }
    }
    Fail(Quoted(key) + ": " + NotValid(failure));
  };
  // Only the members the run needs are read; the others are passed over, whatever they hold
  // (numbers too large for a double, say). Where a key is there twice, the first counts.
  JsonLinesText text;
  text.line = lineNumber_;
  bool haveText = false;
  bool haveId = false;
  for (auto field : object) {
    std::string_view key;
    if ((error = field.unescaped_key().get(key)) != simdjson::SUCCESS) Fail(NotValid(error));
    const bool isText = !haveText && key == keys_.text;
    const bool isId = !haveId && keys_.id && key == *keys_.id;
    if (!isText && !isId) continue;
    simdjson::ondemand::value value;
    if ((error = field.value().get(value)) != simdjson::SUCCESS) Fail(NotValid(error));
    if ((error = value.type().get(type)) != simdjson::SUCCESS) Fail(NotValid(error));
    if (isText) {
      haveText = true;
      if (type == simdjson::ondemand::json_type::null)
        Fail(Quoted(keys_.text) + " is null, not a string");
      if (type != simdjson::ondemand::json_type::string)
        Fail(Quoted(keys_.text) + " is not a string");
      text.text = stringAt(value, keys_.text, "the text", false);
    } else {
      haveId = true;
      if (type == simdjson::ondemand::json_type::string) {
        text.name = stringAt(value, *keys_.id, "the id", true);
      } else if (type == simdjson::ondemand::json_type::number) {
        // As it stands in the line: 1.10 stays 1.10, 1E2 is not 100.0, -0 is not 0.
        std::string_view raw = value.raw_json_token();
        while (!raw.empty() && (raw.back() == ' ' || raw.back() == '\t' || raw.back() == '\r' ||
                                raw.back() == '\n')) {
          raw.remove_suffix(1);
        }
        text.name = raw;
      } else {
        Fail(Quoted(*keys_.id) + " is neither a string nor a number");
      }
    }
  }
  const char* after = nullptr;
  if (document.current_location().get(after) == simdjson::SUCCESS) {
    Fail("not valid JSON: more after the object");
  }
  if (!haveText) Fail(Quoted(keys_.text) + " is missing");
  if (keys_.id) {
    if (!haveId) Fail(Quoted(*keys_.id) + " is missing");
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
    // "%" is escaped too, so that "a/b" gives "a%2Fb" while "a%2Fb" gives "a%252Fb".
    if (byte < 0x20 || byte == 0x7F || byte == '/' || byte == '%' || (i == 0 && byte == '.')) {
      char escaped[4];
      std::snprintf(escaped, sizeof escaped, "%%%02X", byte);
      safe += escaped;
    } else {
      safe += name[i];
    }
  }
  if (safe.size() <= kLongest) return safe;
  // safe[cut] is the first byte dropped; while it is a UTF-8 continuation byte the cut moves back,
  // so no character is split.
  std::size_t cut = kLongest;
  while (cut > 0 && (static_cast<unsigned char>(safe[cut]) & 0xC0) == 0x80) --cut;  // whole
  char hash[24];
  // The hash is of the unescaped, uncut name; the result has at most 160 + 17 = 177 bytes.
  std::snprintf(hash, sizeof hash, "~%016llx",
                static_cast<unsigned long long>(WordTable::Hash(name)));
  return safe.substr(0, cut) + hash;
}

}  // namespace lexidrift
