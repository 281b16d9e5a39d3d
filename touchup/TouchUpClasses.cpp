// Registers the classes of this subsystem that callers may create by name.
#include "OrvaForm/CMoxStruct.h"
#include "OrvaForm/CTouchCirc.h"
#include "OrvaForm/CTouchUp.h"
#include "OrvaForm/CTouchUpExtended.h"
#include "core/ClassRegistry.h"
#include "core/RegisterClass.h"

namespace OrvaForm {

// Each call pairs a class with the string callers ask for. The compiler checks the class but not
// the text, so a misspelt or changed string shows up only at run time, when a lookup by that name
// is made.
void RegisterTouchUpClasses() {
  RegisterCreatable<CMoxStruct>(u"CMoxStruct");
  RegisterCreatable<CTouchUp>(u"CTouchUp");
  RegisterCreatable<CTouchUpAnswer>(u"CTouchUpAnswer");
  RegisterCreatable<ITouchUp>(u"ITouchUp");
  RegisterCreatable<CTouchUpExtended>(u"CTouchUpExtended");
  RegisterCreatable<CTouchUpAnswerExtended>(u"CTouchUpAnswerExtended");
  RegisterCreatable<ITouchUp2>(u"ITouchUp2");
  RegisterCreatable<CTouchCirc>(u"CTouchCirc");
  RegisterCreatable<CTouchCircExtended>(u"CTouchCircExtended");
}

}  // namespace OrvaForm
