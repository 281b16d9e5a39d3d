#pragma once
// The small fixed form the inline-form fuzz targets read into: keyword,
// a free field with short name and unit, a number, a real, a name, a list
// and a static field, an invisible parameter, separator ",".

#include <cstdint>
#include <memory>
#include <stdexcept>

#include "OrvaForm/CInlineForm.h"
#include "OrvaForm/CListField.h"
#include "OrvaForm/CParam.h"

namespace OrvaForm::fuzzing {

inline std::shared_ptr<CInlineForm> MakeFuzzForm(std::int32_t style, bool withFold) {
  auto form = Create<CInlineForm>();
  form->Init(u"SETVAL", u"SETVAL", u"", u"", 1, u",");
  form->Style(style);
  auto add = [&](const CParamPtr& p) {
    if (!form->Add(p)) throw std::logic_error("the fixed form refused a parameter");
  };
  auto a = Create<CParam>();
  a->InitAsFree(u"A", u"10", u"", u"Amount", u"A=", u"a", u"mm");
  add(a);
  auto n = Create<CParam>();
  n->InitAsNumber(u"N", 5, Variant(0), Variant(100), 1, u"", u"", u"N:", u"", u"s");
  add(n);
  auto r = Create<CParam>();
  r->InitAsFloat(u"R", 1.5);
  add(r);
  auto name = Create<CParam>();
  name->InitAsName(u"NM", u"P1");
  add(name);
  ListItemArray items(0, 2);
  for (std::int32_t i = 1; i <= 2; ++i) {
    items(i) = Create<CListItem>();
    items(i)->Init(i == 1 ? u"ON" : u"OFF", i == 1 ? u"On mm" : u"");
  }
  auto list = Create<CParam>();
  list->InitAsList(u"L", items, 1, u"", u"", u"", u"", u"mm");
  add(list);
  auto hidden = Create<CParam>();
  hidden->InitAsFree(u"H", u"h");
  hidden->Visible(false);
  add(hidden);
  auto b = Create<CParam>();
  b->InitAsStatic(u"B", u"X1");
  add(b);
  if (withFold) form->Add(Create<CFold>());
  form->GetFormated();
  return form;
}

}  // namespace OrvaForm::fuzzing
