// Compiles every public header before the full <windows.h>; see
// header_order_windows_first_test.cpp.
#include "OrvaForm/BoundedArray.h"
#include "OrvaForm/CApiRegModul.h"
#include "OrvaForm/CBasics.h"
#include "OrvaForm/CField.h"
#include "OrvaForm/CFloatField.h"
#include "OrvaForm/CFold.h"
#include "OrvaForm/CFreeField.h"
#include "OrvaForm/CInlineForm.h"
#include "OrvaForm/CListField.h"
#include "OrvaForm/CMessageQueue.h"
#include "OrvaForm/CMoxStruct.h"
#include "OrvaForm/CMsgData.h"
#include "OrvaForm/CNameField.h"
#include "OrvaForm/CNumberField.h"
#include "OrvaForm/CParam.h"
#include "OrvaForm/CParser.h"
#include "OrvaForm/CStaticField.h"
#include "OrvaForm/CStruct.h"
#include "OrvaForm/CTools.h"
#include "OrvaForm/CTouchCirc.h"
#include "OrvaForm/CTouchUp.h"
#include "OrvaForm/CTouchUpExtended.h"
#include "OrvaForm/CUsrStatKey.h"
#include "OrvaForm/Clog.h"
#include "OrvaForm/Error.h"
#include "OrvaForm/Events.h"
#include "OrvaForm/InlineFormFormat.h"
#include "OrvaForm/KeyedCollection.h"
#include "OrvaForm/MessageDatabase.h"
#include "OrvaForm/MessagePump.h"
#include "OrvaForm/MoxTypes.h"
#include "OrvaForm/Object.h"
#include "OrvaForm/Picture.h"
#include "OrvaForm/PlexaCmd.h"
#include "OrvaForm/PlexaControl.h"
#include "OrvaForm/TechHandler.h"
#include "OrvaForm/Text.h"
#include "OrvaForm/TimeStamp.h"
#include "OrvaForm/Variant.h"
#include "OrvaForm/XmlDocument.h"

#if defined(_WIN32)
#include <windows.h>
#endif

#include <gtest/gtest.h>

#include "HeaderOrderCheck.h"

namespace OrvaForm {
namespace {

// In this order the project headers are read before the macros exist, so one that leans on a type
// from the system header without including it can fail here and pass in the other order. The call
// below comes after the macros: a member declared above as GetProfileString would be looked up
// under the A or W name. Both files call the same helper, so on Windows the include order is what
// sets them apart; elsewhere their includes are the same.
TEST(HeaderOrderTest, WindowsHeaderLast) { ExpectProfileCallsCompileAndAnswer(); }

}  // namespace
}  // namespace OrvaForm
