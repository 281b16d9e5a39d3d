#pragma once
// Value lists and program lines applied to a form with a report of what
// they did: every item that had no effect or was changed, and a line that
// does not read back as written. The form is changed exactly as
// CInlineForm::SetValue and SetParams change it; the report only looks.
//
//   auto report = SetValueReported(*form, u"%P 4:OPEN, 9:1, 7:500", {"--set", 1, 0});
//   report.result                 // SetValue's answer
//   report.findings[0].Describe() // "--set:1:13: warning OF301: no value field 9 in the form: ..."
//   report.findings[1].message    // "field 7 (FORCE) limits 500: it keeps 100"
#include <cstdint>
#include <vector>

#include "OrvaForm/FormFile.h"
#include "OrvaForm/Text.h"

namespace OrvaForm {

class CInlineForm;

// What applying a value list did, item by item.
struct ValueListReport {
  Text result;  // the answer of SetValue
  // The callback flags SetValue gave back.
  std::int32_t callbackFlags = 0;
  // Every item that had no effect or was changed, with its place.
  std::vector<FormDiagnostic> findings;
};

// Applies a value list "%P n:value, ..." with SetValue. where names the
// list in findings (file and line; columns count the list's bytes from 1).
// Fields are judged disabled as the last GetFormated left them.
ValueListReport SetValueReported(CInlineForm& form, TextView valueList, const FormFilePlace& where);

// Reads a program line with SetParams (which may throw as it does) and
// reports a line whose keyword differs from the form's or that reads back
// as another line. The line is compared with the line of the form's own
// reading mode: the display line for CILF_STYLE_NORMAL and forms with a
// fold, the program line otherwise.
std::vector<FormDiagnostic> SetParamsReported(CInlineForm& form, TextView line, const FormFilePlace& where);

}  // namespace OrvaForm
