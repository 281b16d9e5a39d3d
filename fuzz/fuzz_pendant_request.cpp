// The pendant's request bodies: each input line is one request, its first
// character picks the operation, the rest is the body, read as the HTTP
// layer reads it (a JSON object, or refused). A fresh session over a copy
// of the sample programs takes the requests in order. A request is answered
// or refused with its documented error (bad input, unknown program or form,
// no form open); anything else is a finding. After the requests the session
// still describes itself.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "FormRun.h"
#include "OrvaForm/Error.h"
#include "pendant/PendantSession.h"

using orvaform_pendant::Json;
using orvaform_pendant::PendantSession;

namespace {

[[noreturn]] void Fail(const char* what, const std::string& detail) {
  std::fprintf(stderr, "%s: %s\n", what, detail.c_str());
  std::abort();
}

Json Call(PendantSession& s, char pick, const Json& body) {
  switch (static_cast<unsigned char>(pick) % 12) {
    case 0: return s.OpenForm(body);
    case 1: return s.InsertForm(body);
    case 2: return s.SetValue(body);
    case 3: return s.Accept(body);
    case 4: return s.Cancel(body);
    case 5: return s.Acknowledge(body);
    case 6: return s.AnswerDialog(body);
    case 7: return s.PressKey(body);
    case 8: return s.Jog(body);
    case 9: return s.TouchUp(body);
    case 10: return s.Watch(body);
    default: return s.Program(body.value("name", std::string("R1/Program/pick.src")));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::filesystem::path source = ORVAFORM_SOURCE_DIR;
  std::string_view input(reinterpret_cast<const char*>(data), size);
  PendantSession session({source / "examples/programs", source / "examples/packages"});
  Json formId;  // the open form's, given to a request that names none
  for (int requests = 0; !input.empty() && requests < 16; ++requests) {
    const auto end = input.find('\n');
    const std::string_view line = input.substr(0, end);
    input.remove_prefix(end == std::string_view::npos ? input.size() : end + 1);
    if (line.empty()) continue;
    Json body = Json::parse(line.substr(1), nullptr, false);
    if (body.is_discarded() || !body.is_object()) continue;  // refused by the HTTP layer
    if (!body.contains("formId") && formId.is_string()) body["formId"] = formId;
    try {
      const Json answer = Call(session, line[0], body);
      if (answer.is_object() && answer.contains("formId")) formId = answer["formId"];
    } catch (const orvaform_pendant::RequestError& e) {
      if (e.Status() != 400 && e.Status() != 404 && e.Status() != 409) Fail("a refusal with another status", e.what());
    } catch (const orvaform_cli::FormFileError&) {
    } catch (const OrvaForm::Error&) {
    } catch (const Json::exception&) {
    } catch (const std::exception& e) {
      Fail("a request failed unexpectedly", std::string(line) + ": " + e.what());
    }
    session.Pump();
  }
  session.State();
  return 0;
}
