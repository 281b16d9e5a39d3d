#pragma once
// The tool's --json output: objects keep their members in the order they
// are written, texts are UTF-8 with every character JSON reserves escaped.
//
//   Json out = Json::object();
//   out["line"] = Utf8(u"A=1\r");
//   Dump(out) == "{\"line\":\"A=1\\r\"}";
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "OrvaForm/FormFile.h"
#include "OrvaForm/Text.h"

namespace orvaform_cli {

using Json = nlohmann::ordered_json;

inline std::string Utf8(OrvaForm::TextView text) { return OrvaForm::ToUtf8(text); }

inline Json TextArray(const std::vector<OrvaForm::Text>& texts) {
  Json out = Json::array();
  for (const auto& t : texts) out.push_back(Utf8(t));
  return out;
}

// A diagnostic as {code, severity, file, line, column, message}.
inline Json DiagnosticJson(const OrvaForm::FormDiagnostic& d) {
  return Json{{"code", d.code},
              {"severity", d.severity == OrvaForm::FormDiagnostic::Severity::Error ? "error" : "warning"},
              {"file", d.place.file},
              {"line", d.place.line},
              {"column", d.place.column},
              {"message", d.message}};
}

inline Json DiagnosticsJson(const std::vector<OrvaForm::FormDiagnostic>& found) {
  Json out = Json::array();
  for (const auto& d : found) out.push_back(DiagnosticJson(d));
  return out;
}

// Compact, on one line; a byte that is no UTF-8 is replaced, never thrown on.
inline std::string Dump(const Json& json) { return json.dump(-1, ' ', false, Json::error_handler_t::replace); }

}  // namespace orvaform_cli
