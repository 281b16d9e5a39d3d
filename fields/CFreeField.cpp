#include "OrvaForm/CFreeField.h"

#include <exception>

#include "OrvaForm/CTools.h"
#include "OrvaForm/InlineFormFormat.h"
#include "fields/FieldClause.h"
#include "formrules/ClauseWords.h"

namespace OrvaForm {

using namespace std::string_view_literals;

using namespace FieldText;

void CFreeField::Reset() { *this = CFreeField(); }

void CFreeField::Format(TextView value) {
  if (value.empty()) return;
  formatSet_ = true;
  format_ = Text(value);
}

Text CFreeField::GetFormated() const {
  Text out;
  out.reserve(64 + value_.size());
  out += u"{FREE: VALUE[] "sv;
  InlineFormat::AppendQuoted(out, value_);
  out += u'}';
  InlineFormat::AppendFieldAttributes(out, ShortCut(), Enable(), EnableASCII());
  return out;
}

Text CFreeField::SetValue(TextView strValue) {
  Text before = value_;
  // A quote or a line break would break the description and the program
  // line: such a text is refused and the value stays.
  if (InlineFormat::UnwritableCharacter(strValue, false)) return before;
  value_ = SharedTools()->IsValidMOXComment(strValue) ? Text(strValue) : default_;
  return before;
}

// Steps from the given text, or from the current one when the argument is missing. The result
// passes through SetValue, so an invalid one turns into the default.
void CFreeField::SetNextValue(const Variant& strValue, const Variant&) {
  Text text = strValue.IsMissing() ? value_ : strValue.ToText();
  SharedTools()->IncStringFromLeft(text, -1);
  SetValue(text);
}

bool CFreeField::InitByAggregat(TextView strline, const std::shared_ptr<CParam>& cprmParent,
                                const std::shared_ptr<TechHandler>& TechHandler,
                                const std::shared_ptr<CMessageQueue>& MessageHandler, TextView AppTitle) {
  try {
    Reset();
    SetParentLink(cprmParent);
    FieldClause clause(ParentKey(), TechHandler, MessageHandler, AppTitle);
    if (!clause.Read(strline)) return clause.Fail(kPropDescriptionFailure, u"={VALUE {FREE: ??? }}");

    if (auto text = clause.Quoted(ClauseWords::kDefaultText)) {
      if (!SharedTools()->IsValidMOXComment(*text))
        return clause.Fail(kPropDescriptionFailure, u"={VALUE {FREE: DEFAULT[] \"???\" }}");
      // A comma is refused even when the text has passed the comment check.
      if (Contains(*text, u',')) return clause.FailChar(u"={VALUE {FREE: DEFAULT[] \"???\" }}", u',');
      default_ = *text;
      value_ = *text;
    }
    if (auto text = clause.Quoted(ClauseWords::kFormat)) {
      if (text->empty()) return clause.Fail(kPropDescriptionFailure, u"={VALUE {FREE: FORMAT[] \"???\" }}");
      Format(*text);
    }
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace OrvaForm
