// Compiles every public header after the full <windows.h> (its min, max and
// GetProfileString macros defined); header_order_windows_last_test.cpp
// includes them the other way round.
#if defined(_WIN32)
#include <windows.h>
#endif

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

#include <gtest/gtest.h>

#include "HeaderOrderCheck.h"

namespace OrvaForm {
namespace {

// The include list above does most of the work: a header that used min, max or GetProfileString as
// a plain name would have it replaced by the macro and could fail to compile. The GetProfileString
// macro also turns a member of that name into GetProfileStringA or GetProfileStringW, which can
// compile here and still find no such function at link time, so a linked and executed call shows
// more than the includes do. The system header has to stay ahead of the project headers.
TEST(HeaderOrderTest, WindowsHeaderFirst) { ExpectProfileCallsCompileAndAnswer(); }

}  // namespace
}  // namespace OrvaForm
