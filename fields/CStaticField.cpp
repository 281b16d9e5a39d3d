#include "OrvaForm/CStaticField.h"

#include <exception>

#include "OrvaForm/InlineFormFormat.h"
#include "fields/FieldClause.h"
#include "formrules/ClauseWords.h"

namespace OrvaForm {

using namespace std::string_view_literals;

using namespace FieldText;

Text CStaticField::GetFormated() const {
  Text out;
  out.reserve(40 + value_.size());
  out += u"{STATIC: VALUE[] "sv;
  InlineFormat::AppendQuoted(out, value_);
  out += u"},ENABLE "sv;
  out += InlineFormat::BoolText(Enable());
  out += u'}';
  return out;
}

Text CStaticField::SetValue(TextView strValue) {
  Text before = value_;
  // Any text but one with a quote or a line break, which the description
  // and the program line cannot carry: that one is refused.
  if (!InlineFormat::UnwritableCharacter(strValue, false)) value_ = Text(strValue);
  return before;
}

bool CStaticField::InitByAggregat(TextView strline, const std::shared_ptr<CParam>& cprmParent,
                                  const std::shared_ptr<TechHandler>& TechHandler,
                                  const std::shared_ptr<CMessageQueue>& MessageHandler, TextView AppTitle) {
  try {
    // Cleared first, so a failed reading leaves an empty value and not the one from before.
    value_.clear();
    SetParentLink(cprmParent);
    FieldClause clause(ParentKey(), TechHandler, MessageHandler, AppTitle);
    if (!clause.Read(strline)) return clause.Fail(kPropDescriptionFailure, u"={VALUE {STATIC: ??? }}");

    auto text = clause.Quoted(ClauseWords::kDefaultText);
    // Absent and empty are told apart here because each has its own message key.
    if (!text) return clause.Fail(kPropExpect, u"={VALUE {STATIC: }}|DEFAULT[] \"???\"");
    if (text->empty()) return clause.Fail(kPropDescriptionFailure, u"={VALUE {STATIC: DEFAULT[] \"???\" }}");
    if (Contains(*text, u',')) return clause.FailChar(u"={VALUE {STATIC: DEFAULT[] \"???\"}}", u',');
    value_ = *text;
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace OrvaForm
