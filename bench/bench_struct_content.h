#pragma once
// The content of the structure value the benchmarks read, described once and
// written both as an aggregate text and as JSON, so that the library's
// reader and the document libraries it is compared with always see the same
// components, values and nesting.

#include <cstddef>
#include <string>
#include <vector>

#include "OrvaForm/Text.h"

namespace OrvaForm::bench {

// One component: its name and its value, which is a nested list of
// components for an aggregate.
struct ComponentContent {
  enum class Kind { Number, Quoted, Enumeration, Boolean, Aggregate };
  std::string name;
  Kind kind = Kind::Number;
  std::string value;  // as the aggregate writes it, without quotes
  std::vector<ComponentContent> components;
};

struct StructContent {
  std::string type;
  std::vector<ComponentContent> components;
};

namespace content_detail {

using Kind = ComponentContent::Kind;

inline ComponentContent Value(std::string name, Kind kind, std::string value) {
  return ComponentContent{std::move(name), kind, std::move(value), {}};
}
inline ComponentContent Nested(std::string name, std::vector<ComponentContent> components) {
  return ComponentContent{std::move(name), Kind::Aggregate, {}, std::move(components)};
}

inline void AppendAggregate(std::string& out, const std::vector<ComponentContent>& components);

inline void AppendComponent(std::string& out, const ComponentContent& c) {
  out += c.name;
  out += ' ';
  switch (c.kind) {
    case Kind::Quoted: out += '"' + c.value + '"'; break;
    case Kind::Aggregate:
      out += '{';
      AppendAggregate(out, c.components);
      out += '}';
      break;
    default: out += c.value; break;
  }
}

inline void AppendAggregate(std::string& out, const std::vector<ComponentContent>& components) {
  for (std::size_t k = 0; k < components.size(); ++k) {
    if (k > 0) out += ", ";
    AppendComponent(out, components[k]);
  }
}

inline void AppendJsonObject(std::string& out, const std::vector<ComponentContent>& components, bool first);

inline void AppendJsonValue(std::string& out, const ComponentContent& c) {
  switch (c.kind) {
    case Kind::Number: out += c.value; break;
    case Kind::Boolean: out += c.value == "TRUE" ? "true" : "false"; break;
    case Kind::Aggregate:
      out += '{';
      AppendJsonObject(out, c.components, true);
      out += '}';
      break;
    default: out += '"' + c.value + '"'; break;  // the texts hold no quote or backslash
  }
}

inline void AppendJsonObject(std::string& out, const std::vector<ComponentContent>& components, bool first) {
  for (const ComponentContent& c : components) {
    if (!first) out += ',';
    first = false;
    out += '"' + c.name + "\":";
    AppendJsonValue(out, c);
  }
}

// The kinds of components field descriptions and controller values hold,
// taken in turn.
inline ComponentContent Component(std::size_t k) {
  const std::string name = "C" + std::to_string(k) + (k % 8 == 6 ? "[]" : "");
  switch (k % 8) {
    case 0: return Value(name, Kind::Number, "12.75");
    case 1: return Value(name, Kind::Quoted, "Tool, gripper");
    case 2:
      return Nested(name,
                    {Value("X", Kind::Number, "1.5"), Value("Y", Kind::Number, "2"), Value("Z", Kind::Number, "3")});
    case 3: return Value(name, Kind::Enumeration, "#ARM_TOOL");
    case 4: return Value(name, Kind::Boolean, "FALSE");
    case 5: return Value(name, Kind::Number, "-0.000125");
    case 6: return Value(name, Kind::Quoted, "P1");
    default:
      return Nested(name, {Value("A", Kind::Number, "1"),
                           Nested("B", {Value("C", Kind::Number, "2"), Value("D", Kind::Quoted, "x,y")})});
  }
}

}  // namespace content_detail

// The inside of the aggregate as text: "TYPE: name value, ...".
inline std::string WriteAggregateInside(const StructContent& s) {
  std::string out = s.type + ": ";
  content_detail::AppendAggregate(out, s.components);
  return out;
}

// The same content as one JSON object; the type comes first as the member
// "type".
inline std::string WriteJson(const StructContent& s) {
  std::string out = "{\"type\":\"" + s.type + '"';
  content_detail::AppendJsonObject(out, s.components, false);
  out += '}';
  return out;
}

// A typed position followed by numbered components of every kind, until
// the inside of the aggregate is at least `length` characters long.
inline StructContent DescribeStruct(std::size_t length) {
  using content_detail::Kind;
  using content_detail::Value;
  StructContent s{"E6POS",
                  {Value("X", Kind::Number, "123.456"), Value("Y", Kind::Number, "-45.2"),
                   Value("Z", Kind::Number, "1000.5"), Value("A", Kind::Number, "0.0"),
                   Value("B", Kind::Number, "90.0"), Value("C", Kind::Number, "-180.0")}};
  std::size_t size = WriteAggregateInside(s).size();
  for (std::size_t k = 0; size < length; ++k) {
    s.components.push_back(content_detail::Component(k));
    std::string piece = ", ";
    content_detail::AppendComponent(piece, s.components.back());
    size += piece.size();
  }
  return s;
}

}  // namespace OrvaForm::bench
