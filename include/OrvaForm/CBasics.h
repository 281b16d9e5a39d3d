#pragma once
// CBasics: read-only queries about the environment the library runs in:
// user level and installation settings (registry and the controller's
// hardware INI file), facts about program variables asked of the controller
// through the host object, the configured external axes, and XML loading.
// It keeps no state between calls; the library shares one instance,
// SharedBasics().
//
//   auto basics = SharedBasics();
//   basics->InstallationDir();                         // e.g. u"C:\\VEXO\\"
//   basics->DeclarationPlace(host, u"XP1");            // u"/R1/PROG.DAT"
//   basics->IsPublic(host, u"TOOL_FRAMES");             // true for $CONFIG.DAT
//   auto axes = basics->GetActiveExtAxes(host);        // keys "E1".."E6", 0 or 1
//   auto doc = basics->LoadXmlString(u"<a/>");          // never null here
//
// Failure handling follows each query: the registry and INI queries never
// fail; DeclarationPlace, IsRuntimeValue, IsLocalDeclared, GetVarType and
// GetVarState catch every failure and answer "" or false; IsPublic,
// GetIntegerVar, GetExtAxNum and GetActiveExtAxes pass a failing host on as
// OrvaForm::Error (a null host is Error(ObjectRequired)).

#include <cstdint>
#include <memory>

#include "OrvaForm/KeyedCollection.h"
#include "OrvaForm/Object.h"
#include "OrvaForm/TechHandler.h"
#include "OrvaForm/Text.h"
#include "OrvaForm/XmlDocument.h"

namespace OrvaForm {

// Read-only queries about the environment: user level, installation, variables, external axes.
class CBasics : public Object {
 public:
  // True when the operator's user level ("ActUserMode" of the current
  // user) is 20 or more; false when it cannot be read.
  bool ExpertLevel() const;
  // True when the hardware INI file says "Office=TRUE" (any case) in its
  // section "Version"; false when missing or unreadable.
  bool OfficeVersion() const;
  // The installation directory from the registry, ending in "\"; "C:\VEXO\"
  // when it is not set.
  Text InstallationDir() const;
  // True when the registry value "AllowFoldsInFolds" is 1.
  bool AllowFoldsInFolds() const;

  // The file in which the controller says strVar is declared; "" when the
  // controller does not answer.
  Text DeclarationPlace(const TechHandlerPtr& objTechHandler, TextView strVar) const;
  // True when strVar is declared in a system-wide data file ($CONFIG.DAT,
  // $GLOBAL.DAT). Passes a failing host on.
  bool IsPublic(const TechHandlerPtr& objTechHandler, TextView strVar) const;
  // True when strVar is declared in a program source file (".SRC").
  bool IsRuntimeValue(const TechHandlerPtr& objTechHandler, TextView strVar) const;
  // Sets the controller's data path to strLocalPath and tells whether the
  // declaration place of strVar is exactly that path.
  bool IsLocalDeclared(const TechHandlerPtr& objTechHandler, TextView strLocalPath, TextView strVar) const;
  // The type of strVar in the module of strFileName ("" when not read).
  Text GetVarType(const TechHandlerPtr& objTechHandler, TextView strFileName, TextView strVar) const;
  // The state of strVar in the module of strFileName ("" when not read).
  Text GetVarState(const TechHandlerPtr& objTechHandler, TextView strFileName, TextView strVar) const;
  // The whole number in strVar; 0 when not read or no number. Passes a
  // failing host on.
  std::int16_t GetIntegerVar(const TechHandlerPtr& objTechHandler, TextView strVar) const;
  // The number of external axes ("$EX_AX_NUM"); as GetIntegerVar.
  std::int16_t GetExtAxNum(const TechHandlerPtr& objTechHandler) const;
  // Six entries "E1".."E6": 1 when the axis is assigned to a kinematic
  // system ("$ET1_AX".."$ET6_AX"), else 0. Passes a failing host on.
  KeyedCollection<std::int16_t> GetActiveExtAxes(const TechHandlerPtr& objTechHandler) const;

  // A new document loaded from the file or "file:" URL xmlSource; returned
  // also when the load failed (its ParseError tells why).
  XmlDocumentPtr LoadXmlDocument(TextView xmlSource, bool bAsynchron = false) const;
  // A new document loaded from the text strXML; returned also when the
  // text is not well-formed (then it is empty).
  XmlDocumentPtr LoadXmlString(TextView strXML, bool bAsynchron = false) const;

  Text TypeName() const override { return u"CBasics"; }
};

// The instance the library shares.
const std::shared_ptr<CBasics>& SharedBasics();

}  // namespace OrvaForm
