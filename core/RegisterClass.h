#pragma once
// Helper for the subsystems' class registration functions:
//   RegisterCreatable<CInlineForm>(u"CInlineForm");   // "OrvaForm.CInlineForm"

#include "OrvaForm/Object.h"

namespace OrvaForm {

template <class T>
void RegisterCreatable(const char16_t* className) {
  RegisterClass(Text(u"OrvaForm.") + className, [] { return ObjectPtr(Create<T>()); });
}

}  // namespace OrvaForm
