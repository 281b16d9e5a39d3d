#pragma once
// What "orvaform form" and "orvaform preview" share: a form file built on
// the virtual cell, an optional program line read back, value lists applied
// as the program editor applies them, and the texts the form then writes.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "FormFile.h"
#include "OrvaForm/Text.h"
#include "Session.h"

namespace orvaform_cli {

struct FormRunOptions {
  std::string file;
  std::vector<std::string> values;  // "%P n:value, ..." lists, applied in order
  std::string readLine;             // a program line read back first
  bool read = false;
  std::int16_t userMode = 100;
};

struct SetResult {
  OrvaForm::Text valueList;
  OrvaForm::Text result;  // the field's answer to the last change made
  std::int32_t callbackFlags = 0;
};

struct FoldCode {
  OrvaForm::Text key;
  OrvaForm::Text code;  // program lines, each ended by CR
  bool ok = true;
};

struct FormRun {
  FormDefinition definition;
  std::shared_ptr<OrvaForm::CInlineForm> form;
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

// The lines of a CR-separated text ("a\rb" gives "a", "b"); a final CR
// adds no empty line.
std::vector<OrvaForm::Text> SplitCR(OrvaForm::TextView text);

}  // namespace orvaform_cli
