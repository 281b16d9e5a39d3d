// The gripper form built in C++ with the form builder: named setters that
// read like the form file, checked as a form file is when it is built.
//
//   GRIPPER(CLOSE,40,0.5)            the program line
#include <iostream>
#include <memory>

#include "OrvaForm/CInlineForm.h"
#include "OrvaForm/CMessageQueue.h"
#include "OrvaForm/FormBuilder.h"
#include "OrvaForm/InlineFormFormat.h"
#include "simulator/VirtualControl.h"
#include "simulator/VirtualHost.h"

using namespace OrvaForm;

int main() {
  auto sim = InstallVirtualCell();
  auto host = std::make_shared<VirtualHost>(sim->cell);
  auto queue = Create<CMessageQueue>();
  int status = 0;
  {
    FormBuilder b(u"GRIPPER");
    b.Keyword(u"GRIPPER").Style(CILF_STYLE_LIKE_UP).Separator(u",").Focus(u"STATE");
    b.List(u"STATE")
        .Name(u"Gripper state")
        .ShortCut(u"STATE")
        .Callback(1)
        .Item(u"OPEN", u"Open")
        .Item(u"CLOSE", u"Close")
        .Pos(2);
    b.Number(u"FORCE")
        .Name(u"Gripping force")
        .Short(u"F=")
        .Unit(u"N")
        .UserMode(20)
        .Callback(2)
        .Range(0, 100)
        .Step(5)
        .Default(40);
    b.Real(u"WAIT").Name(u"Wait time").Short(u"T=").Unit(u"s").Range(0, 10).Step(0.1).Default(0.5).Format(u"%.1f");
    b.Fold(u"CODE").Line(u"GRIPPER_%STATE/(%FORCE/, %WAIT/)").Line(u"DWELL %WAIT");

    FormFile built = b.Build({host, queue});
    for (const auto& d : built.diagnostics) std::cerr << d.Describe() << '\n';
    if (!built.Usable()) {
      std::cerr << "the form as written:\n" << b.Text();
      status = 2;
    } else {
      if (!built.diagnostics.empty()) status = 1;
      std::cout << "program line: " << ToUtf8(built.form->GetValue()) << '\n';
    }
  }
  UninstallVirtualCell();
  return status;
}
