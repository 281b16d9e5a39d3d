// Registers the classes of this subsystem that callers may create by name.
#include "OrvaForm/CParser.h"
#include "OrvaForm/CStruct.h"
#include "OrvaForm/CTools.h"
#include "core/ClassRegistry.h"
#include "core/RegisterClass.h"

namespace OrvaForm {

void RegisterToolkitClasses() {
  RegisterCreatable<CParser>(u"CParser");
  RegisterCreatable<CStruct>(u"CStruct");
  RegisterCreatable<CTools>(u"CTools");
}

}  // namespace OrvaForm
