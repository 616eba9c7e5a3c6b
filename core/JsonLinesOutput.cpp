/*
 * Writes one JSON object as a single line: the path, then a member for each column in the order
 * given. JsonLine sends the path through JsonString, which quotes it and escapes control
 * characters, so a line break in a path can't split the line. Bytes that aren't valid UTF-8 are
 * kept as escapes rather than dropped.
 */
#include "lexidrift/JsonLinesOutput.h"

#include <unicode/utf8.h>

#include <cstdint>
#include <cstdio>

namespace lexidrift {

namespace {

void AppendEscapedByte(std::string& json, unsigned char byte, const char* form) {
  char escaped[8];
  std::snprintf(escaped, sizeof escaped, form, byte);
  json += escaped;
}

}  // namespace

std::string JsonString(std::string_view bytes) {
  std::string json = "\"";
  json.reserve(bytes.size() + 2);
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
  const auto size = static_cast<std::int32_t>(bytes.size());
  std::int32_t i = 0;
  while (i < size) {
    const std::int32_t start = i;
    UChar32 c = 0;
    U8_NEXT(data, i, size, c);
    if (c < 0) {  // an ill-formed sequence: each of its bytes on its own
      for (std::int32_t b = start; b < i; ++b) AppendEscapedByte(json, data[b], "\\udc%02x");
    } else if (c == '"' || c == '\\') {
      json += '\\';
      json += static_cast<char>(c);
    } else if (c == '\n') {
      json += "\\n";
    } else if (c == '\r') {
      json += "\\r";
    } else if (c == '\t') {
      json += "\\t";
    } else if (c < 0x20 || c == 0x7F) {
      AppendEscapedByte(json, static_cast<unsigned char>(c), "\\u%04x");
    } else {
      json.append(
          bytes.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(i - start)));
    }
  }
  return json + '"';
}

std::string JsonLine(std::string_view path, const std::vector<Column>& columns) {
  std::string line = "{\"path\":" + JsonString(path);
  for (const Column& column : columns) {
    line += ",\"";
    line += column.name;  // names are plain ASCII
    line += "\":";
    // The number's text goes in unquoted, just as it stands.
    line += column.number ? *column.number : "null";
  }
  return line + '}';
}

}  // namespace lexidrift
