// The inline form of a gripper command, as a technology package loads it
// from the form file it was designed in (examples/forms/gripper.form): a
// list field for the state, a number field for the force, a real field for
// the wait time and a fold that generates the program code. Runs on the
// embedded virtual cell.
//
//   gripper [FORM FILE]
//   GRIPPER(CLOSE,40,0.5)            the program line
//   GRIPPER_CLOSE(40, 0.5)           the code of the fold
#include <iostream>
#include <memory>

#include "OrvaForm/CFold.h"
#include "OrvaForm/CInlineForm.h"
#include "OrvaForm/CMessageQueue.h"
#include "OrvaForm/FormFile.h"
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

}  // namespace

int main(int argc, char** argv) {
  const char* path = argc > 1 ? argv[1] : GRIPPER_FORM_FILE;
  auto sim = InstallVirtualCell();
  auto host = std::make_shared<VirtualHost>(sim->cell);
  auto queue = Create<CMessageQueue>();
  int status = 0;
  {
    FormFile file = ReadFormFile(path, {host, queue});
    for (const auto& d : file.diagnostics) std::cerr << d.Describe() << '\n';
    if (!file.Usable()) {
      UninstallVirtualCell();
      return 2;
    }
    if (!file.diagnostics.empty()) status = 1;
    auto& form = *file.form;
    std::cout << "form description:\n";
    PrintLines(form.GetFormated());
    std::cout << "program line: " << ToUtf8(form.GetValue()) << '\n';

    // The operator picks "Open" (field 4) and 60 N (field 7).
    std::int32_t flags = 0;
    form.SetValue(u"%P 4:OPEN, 7:60", flags);
    std::cout << "after %P 4:OPEN, 7:60: " << ToUtf8(form.GetValue()) << " (callback flags " << flags << ")\n";

    Text code;
    form.Fold(Variant(Text(u"CODE")))->GetFormated(file.form, code, queue, u"TPBASIS", host);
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
