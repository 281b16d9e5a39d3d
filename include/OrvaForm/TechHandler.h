#pragma once
// The host object: the host application's interface that the library calls,
// and the host's dialog interface that the touch-up classes implement.
//
// A host implements TechHandler (the embedded default is the simulator's
// VirtualHost). Every operation reports a failing status by throwing
// OrvaForm::Error (normally ErrorCode::HostFailure); the library's callers
// then fall back to their documented defaults. The out arguments carry the
// host's answer when the call itself succeeds.
//
//   bool exists = false;
//   host->VariableExists(u"/R1/MYPROG/XP1", exists);

#include <cstdint>
#include <memory>

#include "OrvaForm/Object.h"
#include "OrvaForm/Text.h"

namespace OrvaForm {

// The host object that the library calls (see the overview above).
class TechHandler : public Object {
 public:
  // Writes value (controller syntax) into the variable name; written is
  // true when the controller took it.
  virtual void WriteVariable(TextView name, TextView value, bool& written) = 0;
  // Reads a variable or evaluates an expression; value is the text the
  // controller prints, valid is true when value holds an answer. The third
  // argument is always "" in the library's calls.
  virtual void ReadVariable(TextView expression, Text& value, TextView reserved, bool& valid) = 0;
  // Overwrites the point at pointPath with the current position in the given
  // tool, base and interpolation mode; answers the new and old positions.
  virtual void TouchUpPoint(TextView pointPath, Text& newPosition, Text& oldPosition, TextView tool, TextView base,
                            TextView ipoMode, bool& touched) = 0;
  // exists is true when the name is declared already.
  virtual void VariableExists(TextView name, bool& exists) = 0;
  // Inserts the declaration line into the data file; mode is always 2 in the
  // library's calls.
  virtual void InsertDeclaration(TextView dataFile, std::int32_t mode, TextView declaration, bool& inserted) = 0;
  // open is true while an inline form is open in the editor.
  virtual void IsInlineFormOpen(bool& open) = 0;
  // Notifies the host; the library sends code 8 when a touch-up object that
  // still holds the host is destroyed.
  virtual void NotifyHost(std::int32_t code, Text& answer) = 0;

  Text TypeName() const override { return u"TechHandler"; }
};

using TechHandlerPtr = std::shared_ptr<TechHandler>;

// The host's dialog interface: Fire shows the confirmation dialog of the
// implementing object and returns true when the dialog was sent.
class ICDialog {
 public:
  virtual ~ICDialog() = default;
  // Shows the dialog for the application appTitle through host; true when it was sent.
  virtual bool Fire(TextView appTitle, const TechHandlerPtr& host) = 0;
};

}  // namespace OrvaForm
