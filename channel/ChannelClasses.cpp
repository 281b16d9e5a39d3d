// Registers the classes of this subsystem that callers may create by name.
#include "OrvaForm/CMessageQueue.h"
#include "OrvaForm/CMsgData.h"
#include "OrvaForm/Clog.h"
#include "OrvaForm/PlexaCmd.h"
#include "core/ClassRegistry.h"
#include "core/RegisterClass.h"

namespace OrvaForm {

void RegisterChannelClasses() {
  RegisterCreatable<CMsgData>(u"CMsgData");
  RegisterCreatable<CDlgData>(u"CDlgData");
  RegisterCreatable<CCmdFactory>(u"CCmdFactory");
  RegisterCreatable<CMessageQueue>(u"CMessageQueue");
  RegisterCreatable<Clog>(u"Clog");
}

}  // namespace OrvaForm
