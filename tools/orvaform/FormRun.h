#pragma once
// What "orvaform form" and "orvaform preview" share: a form file built on
// the virtual cell, an optional program line read back, value lists applied
// as the program editor applies them, and the texts the form then writes.
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "OrvaForm/CInlineForm.h"
#include "OrvaForm/FormFile.h"
#include "OrvaForm/Text.h"
#include "Session.h"

namespace orvaform_cli {

// Input the tool cannot use; what() is "place: problem".
class FormFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct FormRunOptions {
  std::string file;
  std::vector<std::string> values;  // "%P n:value, ..." lists, applied in order
  std::string readLine;             // a program line read back first
  bool read = false;
  std::int16_t userMode = 100;
  // Keep the form description in the run; without, the form is drawn all
  // the same (its messages and effects stay) but its description is not
  // kept, as a check needs only the findings.
  bool keepDescription = true;
};

struct SetResult {
  OrvaForm::Text valueList;
  OrvaForm::Text result;  // the field's answer to the last change made
  std::int32_t callbackFlags = 0;
  // The items that had no effect or were changed.
  std::vector<OrvaForm::FormDiagnostic> findings;
};

struct FoldCode {
  OrvaForm::Text key;
  OrvaForm::Text code;  // program lines, each ended by CR
  bool ok = true;
};

struct FormRun {
  OrvaForm::FormFileDefinition definition;  // without its params and folds once run
  std::shared_ptr<OrvaForm::CInlineForm> form;
  // The checker's findings on the file.
  std::vector<OrvaForm::FormDiagnostic> findings;
  // What did not fit when the program line was read back.
  std::vector<OrvaForm::FormDiagnostic> readFindings;
  std::vector<SetResult> sets;
  OrvaForm::Text description;
  OrvaForm::Text programLine;
  OrvaForm::Text displayLine;
  OrvaForm::Text parameterDescriptions;
  std::vector<FoldCode> folds;
  std::vector<RaisedMessage> messages;
};

// Runs the form file. Throws FormFileError for an unusable file and for a
// program line the form cannot read (placed at "--read").
FormRun RunForm(const FormRunOptions& options, Session& session);

// Writes the checker's findings, the reports of the line read back and of
// the value lists and the operator messages of a run on standard error,
// one a line; answers the exit status they give.
int ReportProblems(const FormRun& run);
// True when the run found nothing to report.
bool Clean(const FormRun& run);

// The lines of a CR-separated text ("a\rb" gives "a", "b"); a final CR
// adds no empty line.
std::vector<OrvaForm::Text> SplitCR(OrvaForm::TextView text);

}  // namespace orvaform_cli
