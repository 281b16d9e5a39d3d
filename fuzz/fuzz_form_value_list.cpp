// Takes arbitrary text as the operator's value list for each form the
// examples ship. Whatever the list holds, the form must keep the shape of
// everything it writes: the program line, display line and parameter
// descriptions stay one line, each fold line gives one line of code, the
// keyword stays, and the form description reads back (with the preview's
// reader) as the values the fields then hold. The report of the list may
// not break a line either.
//
// Input: the first byte picks the form, the rest is the list ("%P " is put
// in front when the second byte is odd, so that most inputs reach fields).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "FormPreview.h"
#include "OrvaForm/CFold.h"
#include "OrvaForm/CInlineForm.h"
#include "OrvaForm/CParam.h"
#include "OrvaForm/FormFile.h"
#include "OrvaForm/FormReport.h"
#include "OrvaForm/InlineFormFormat.h"
#include "Session.h"

using namespace OrvaForm;

namespace {

struct ShippedForm {
  std::string name;
  std::string text;
};

std::vector<ShippedForm> LoadShippedForms() {
  namespace fs = std::filesystem;
  std::vector<ShippedForm> out;
  const fs::path root = fs::path(ORVAFORM_SOURCE_DIR) / "examples";
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file() || entry.path().extension() != ".form") continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    out.push_back({entry.path().string(), text.str()});
  }
  std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
  if (out.empty()) {
    std::fprintf(stderr, "no form files under %s\n", root.string().c_str());
    std::abort();
  }
  return out;
}

[[noreturn]] void Fail(const char* what, const std::string& form) {
  std::fprintf(stderr, "%s: %s\n", form.c_str(), what);
  std::abort();
}

bool HasLineBreakOrQuote(TextView text) { return InlineFormat::UnwritableCharacter(text, false).has_value(); }

std::size_t CountOf(TextView text, char16_t c) {
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), c));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::vector<ShippedForm> forms = LoadShippedForms();
  if (size < 2) return 0;
  const ShippedForm& shipped = forms[data[0] % forms.size()];
  const bool prefix = (data[1] & 1) != 0;
  const Text list = (prefix ? Text(u"%P ") : Text()) +
                    FromUtf8(std::string_view(reinterpret_cast<const char*>(data + 2), size - 2));

  orvaform_cli::Session session;
  FormFileOptions options;
  options.host = session.Host();
  options.queue = session.Queue();
  options.check = false;
  FormFile read = ReadFormText(shipped.text, shipped.name, options);
  if (!read.Usable()) Fail("a shipped form does not build", shipped.name);
  const auto& form = read.form;

  const Text descriptionBefore = form->GetFormated();
  const Text keyword = form->KeyWord();
  const auto fieldsBefore = orvaform_cli::ReadFormDescription(descriptionBefore).fields.size();

  const ValueListReport report = SetValueReported(*form, list, {"fuzz", 1, 0});
  for (const auto& finding : report.findings) {
    if (finding.message.find_first_of("\r\n") != std::string::npos) Fail("a finding breaks its line", shipped.name);
  }

  if (form->KeyWord() != keyword) Fail("the value list changed the keyword", shipped.name);
  for (const Text& line : {form->GetValue(), form->GetDisplay(), form->GetParamDescr()}) {
    if (HasLineBreakOrQuote(line)) Fail("a line of the form holds a line break or a control character", shipped.name);
  }

  const Text description = form->GetFormated();
  if (CountOf(description, u'\r') != CountOf(descriptionBefore, u'\r') || CountOf(description, u'\n') != 0)
    Fail("the form description has other lines than before", shipped.name);
  orvaform_cli::PreviewForm preview;
  try {
    preview = orvaform_cli::ReadFormDescription(description);
  } catch (const std::exception& e) {
    Fail(e.what(), shipped.name);
  }
  if (preview.fields.size() != fieldsBefore) Fail("the form description has other fields than before", shipped.name);
  for (const auto& field : preview.fields) {
    const CParamPtr param = form->GetVisibleParamByIndex(Variant(static_cast<std::int16_t>(field.number)));
    if (!param || param->Key().empty()) continue;  // a short name, unit or separator field
    if (field.type == "NUMBER" || field.type == "FLOAT" || field.type == "REAL") continue;  // written by their format
    if (field.value != param->GetValue()) Fail("a field's value does not read back from the description", shipped.name);
  }

  for (std::int16_t i = 1; i <= form->FoldCount(); ++i) {
    const CFoldPtr fold = form->Fold(Variant(i));
    Text code;
    fold->GetFormated(form, code, session.Queue(), session.AppTitle(), session.Host());
    if (CountOf(code, u'\r') != static_cast<std::size_t>(fold->LineCount()) || CountOf(code, u'\n') != 0)
      Fail("a fold writes other lines than its template has", shipped.name);
    for (char16_t c : code) {
      if (c != u'\r' && InlineFormat::UnwritableCharacter(TextView(&c, 1), false) && c != u'"')
        Fail("a fold line holds a control character", shipped.name);
    }
  }
  return 0;
}
