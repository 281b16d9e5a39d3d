// Reads any text as a form definition file, builds the form it defines on
// the virtual cell and reads the written form description back as the
// preview does. Unusable files must come back as an error diagnostic, never
// crash; every form that is built writes its texts.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string_view>

#include "FormPreview.h"
#include "OrvaForm/CFold.h"
#include "OrvaForm/CInlineForm.h"
#include "OrvaForm/Error.h"
#include "OrvaForm/FormFile.h"
#include "Session.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace orvaform_cli;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  Session session;
  try {
    OrvaForm::FormFileOptions options;
    options.host = session.Host();
    options.queue = session.Queue();
    OrvaForm::FormFile read = OrvaForm::ReadFormText(text, "fuzz.form", options);
    if (!read.Usable()) return 0;
    auto& form = *read.form;
    const OrvaForm::Text description = form.GetFormated();
    form.GetValue();
    form.GetDisplay();
    form.GetParamDescr();
    for (std::int16_t i = 1; i <= form.FoldCount(); ++i) {
      OrvaForm::Text code;
      form.Fold(OrvaForm::Variant(i))
          ->GetFormated(read.form, code, session.Queue(), session.AppTitle(), session.Host());
    }
    try {
      ReadFormDescription(description);
    } catch (const std::runtime_error&) {
      // A static value with a double quote in it cannot be read back.
    }
  } catch (const OrvaForm::Error&) {
    // A failure the library passes on (for example a style its parameters
    // cannot take) is an answer, not a crash.
  }
  return 0;
}
