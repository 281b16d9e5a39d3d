#include "OrvaForm/CInlineForm.h"
#include "OrvaForm/FormFile.h"

namespace OrvaForm {

std::vector<FormDiagnostic> CheckFormFile(const FormFileDefinition&, CInlineForm&) { return {}; }

}  // namespace OrvaForm
