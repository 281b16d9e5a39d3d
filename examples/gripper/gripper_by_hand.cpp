// The inline form of a gripper command, as a technology package builds it
// through the API instead of a form file:
// a list field for the action, a number field for the force and a fold
// that generates the program code. Runs on the embedded virtual cell.
//
//   GRIPPER(CLOSE,40)        the program line
//   GRIPPER_CLOSE(40)        the code of the fold
#include <iostream>
#include <memory>

#include "OrvaForm/CFold.h"
#include "OrvaForm/CInlineForm.h"
#include "OrvaForm/CListField.h"
#include "OrvaForm/CMessageQueue.h"
#include "OrvaForm/CNumberField.h"
#include "OrvaForm/CParam.h"
#include "simulator/VirtualControl.h"
#include "simulator/VirtualHost.h"

using namespace OrvaForm;

namespace {

// One line per carriage return, as the pendant shows the description.
void PrintLines(TextView text) {
  Text line;
  for (char16_t c : text) {
    if (c == u'\r') {
      std::cout << "  " << ToUtf8(line) << '\n';
      line.clear();
    } else {
      line += c;
    }
  }
  if (!line.empty()) std::cout << "  " << ToUtf8(line) << '\n';
}

std::shared_ptr<CInlineForm> MakeGripperForm(const TechHandlerPtr& host, const CMessageQueuePtr& queue) {
  auto form = Create<CInlineForm>();
  form->Init(u"GRIPPER", u"GRIPPER", u"", u"", 1, u",");
  form->Style(CILF_STYLE_LIKE_UP);

  // The action: a list read from its description clause.
  auto action = Create<CParam>();
  action->Key(u"ACTION");
  action->CBF(1);
  auto list = Create<CListField>();
  action->Value(list);
  if (!list->InitByAggregat(u"{LIST: ITEM[1] {ITEM: VALUE[] \"OPEN\", DISP[] \"Open\"}, "
                            u"ITEM[2] {ITEM: VALUE[] \"CLOSE\", DISP[] \"Close\"}, POS 2}",
                            action, host, queue, u"TPBASIS")) {
    std::cerr << "the action's clause was refused (see the message window)\n";
  }
  form->Add(action);

  // The force: a whole number from 0 to 100 N.
  auto force = Create<CParam>();
  force->InitAsNumber(u"FORCE", 40, Variant(std::int32_t{0}), Variant(std::int32_t{100}), 5, u"", u"Gripping force",
                      u"F=", u"", u"N");
  force->CBF(2);
  form->Add(force);

  auto fold = Create<CFold>();
  fold->Key(u"CODE");
  fold->Add(u"GRIPPER_%ACTION/(%FORCE/)");
  form->Add(fold);
  return form;
}

}  // namespace

int main() {
  auto sim = InstallVirtualCell();
  auto host = std::make_shared<VirtualHost>(sim->cell);
  auto queue = Create<CMessageQueue>();
  int status = 0;
  {
    auto form = MakeGripperForm(host, queue);
    std::cout << "form description:\n";
    PrintLines(form->GetFormated());
    std::cout << "program line: " << ToUtf8(form->GetValue()) << '\n';

    // The operator picks "Open" (field 4) and 60 N (field 7).
    std::int32_t flags = 0;
    form->SetValue(u"%P 4:OPEN, 7:60", flags);
    std::cout << "after %P 4:OPEN, 7:60: " << ToUtf8(form->GetValue()) << " (callback flags " << flags << ")\n";

    Text code;
    form->Fold(Variant(Text(u"CODE")))->GetFormated(form, code, queue, u"TPBASIS", host);
    std::cout << "fold CODE:\n";
    PrintLines(code);
    sim->pump->RunUntilIdle();
    if (!sim->cell->History().empty()) {
      std::cout << "messages:\n" << ToUtf8(sim->cell->DescribeWindow()) << '\n';
      status = 1;
    }
  }
  UninstallVirtualCell();
  return status;
}
