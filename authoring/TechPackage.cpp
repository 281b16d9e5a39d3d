/*
 * Looks up one fold of an inline form by key, has it write its code, and splits that text into
 * lines, throwing when the fold is missing or cannot be written.
 */
#include "OrvaForm/TechPackage.h"

#include "OrvaForm/CFold.h"
#include "OrvaForm/CInlineForm.h"
#include "OrvaForm/Error.h"
#include "OrvaForm/Variant.h"

namespace OrvaForm {

std::vector<Text> FoldLines(CInlineForm& form, TextView foldKey, PackageHost& host) {
  auto fold = form.Fold(Variant(Text(foldKey)));
  if (!fold) throw Error(ErrorCode::KeyNotFound, u"the form " + form.Key() + u" has no fold " + Text(foldKey));
  auto self = std::static_pointer_cast<CInlineForm>(form.shared_from_this());
  Text code;
  if (!fold->GetFormated(self, code, host.Queue(), host.AppTitle(), host.Host())) {
    throw Error(ErrorCode::InvalidArgument, u"the fold " + Text(foldKey) + u" cannot write its code");
  }
  std::vector<Text> lines;
  std::size_t start = 0;
  // "A\r\rB\r" gives "A", "" and "B": an empty middle line is kept, a final return adds no line,
  // and empty code gives no lines.
  while (start < code.size()) {
    std::size_t end = code.find(u'\r', start);
    if (end == TextView::npos) end = code.size();
    lines.emplace_back(code.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

}  // namespace OrvaForm
