#pragma once
// A small JSON writer for the tool's --json output. Texts are written as
// UTF-8 with every character JSON reserves escaped, so any text the library
// produces (carriage returns, quotes, control characters) round-trips.
//
//   JsonWriter json;
//   json.BeginObject();
//   json.Key("line"); json.String(u"A=1\r");
//   json.EndObject();
//   json.Str() == "{\"line\":\"A=1\\r\"}";
#include <cstdint>
#include <string>
#include <vector>

#include "OrvaForm/Text.h"

namespace orvaform_cli {

class JsonWriter {
 public:
  void BeginObject() { Open('{'); }
  void EndObject() { Close('}'); }
  void BeginArray() { Open('['); }
  void EndArray() { Close(']'); }
  // The name of the next member of the open object.
  void Key(std::string_view name);
  void String(OrvaForm::TextView text);
  void String(std::string_view utf8);
  void Number(std::int64_t value);
  void Bool(bool value);
  void Null();
  // Member shortcuts.
  void Member(std::string_view name, OrvaForm::TextView text) { Key(name); String(text); }
  void Member(std::string_view name, std::int64_t value) { Key(name); Number(value); }
  void MemberBool(std::string_view name, bool value) { Key(name); Bool(value); }
  // An array of texts.
  void StringArray(const std::vector<OrvaForm::Text>& texts);
  const std::string& Str() const { return out_; }

 private:
  void Open(char bracket);
  void Close(char bracket);
  void BeforeValue();
  void Escaped(std::string_view utf8);

  std::string out_;
  std::vector<bool> first_;  // per open container: no member written yet
  bool afterKey_ = false;
};

// Escapes utf8 as the inside of a JSON string.
std::string JsonEscape(std::string_view utf8);

}  // namespace orvaform_cli
