/*
 * Escapes texts for JSON and builds a document in one string, placing the commas itself. Values
 * and keys pass through BeforeValue, which reads two pieces of state: a flag for each open bracket
 * and a mark that a key was just written. The caller must pair keys with values and brackets with
 * each other, as nothing here checks it.
 */
#include "Json.h"

#include <cstdio>

namespace orvaform_cli {

std::string JsonEscape(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size() + 2);
  // Unsigned matters: as signed char, UTF-8 bytes from 0x80 up would be negative and pass the test
  // for control characters below.
  for (unsigned char c : utf8) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20 || c == 0x7F) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          out += buf;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out;
}

// A value right after its key takes no comma; otherwise one is written unless it is the first in
// its bracket.
void JsonWriter::BeforeValue() {
  if (afterKey_) {
    afterKey_ = false;
    return;
  }
  if (!first_.empty()) {
    if (!first_.back()) out_ += ',';
    first_.back() = false;
  }
}

void JsonWriter::Open(char bracket) {
  BeforeValue();
  out_ += bracket;
  first_.push_back(true);
}

void JsonWriter::Close(char bracket) {
  out_ += bracket;
  if (!first_.empty()) first_.pop_back();
}

void JsonWriter::Key(std::string_view name) {
  BeforeValue();
  out_ += '"';
  out_ += JsonEscape(name);
  out_ += "\":";
  afterKey_ = true;
}

void JsonWriter::String(OrvaForm::TextView text) { String(OrvaForm::ToUtf8(text)); }

void JsonWriter::String(std::string_view utf8) {
  BeforeValue();
  out_ += '"';
  out_ += JsonEscape(utf8);
  out_ += '"';
}

void JsonWriter::Number(std::int64_t value) {
  BeforeValue();
  out_ += std::to_string(value);
}

void JsonWriter::Bool(bool value) {
  BeforeValue();
  out_ += value ? "true" : "false";
}

void JsonWriter::Null() {
  BeforeValue();
  out_ += "null";
}

void JsonWriter::StringArray(const std::vector<OrvaForm::Text>& texts) {
  BeginArray();
  for (const auto& t : texts) String(t);
  EndArray();
}

}  // namespace orvaform_cli
