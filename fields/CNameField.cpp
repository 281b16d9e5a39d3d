#include "OrvaForm/CNameField.h"

#include <exception>

#include "OrvaForm/CTools.h"
#include "OrvaForm/Error.h"
#include "OrvaForm/InlineFormFormat.h"
#include "OrvaForm/TechHandler.h"
#include "fields/FieldClause.h"
#include "formrules/ClauseWords.h"

namespace OrvaForm {

using namespace std::string_view_literals;

namespace {

using namespace FieldText;

// Longest name the host is asked about, prefix included; the increment
// itself may grow the text to kMaxIncrementLength characters.
constexpr std::size_t kMaxAskedLength = 23;
constexpr std::int32_t kMaxNameQuestions = 32767;
constexpr std::int16_t kMaxIncrementLength = 24;

}  // namespace

void CNameField::Reset() { *this = CNameField(); }

void CNameField::Format(TextView value) {
  if (value.empty()) return;
  formatSet_ = true;
  format_ = Text(value);
}

Text CNameField::GetFormated() const {
  Text out;
  out.reserve(64 + value_.size());
  out += u"{NAME: VALUE[] "sv;
  InlineFormat::AppendQuoted(out, value_);
  out += u'}';
  InlineFormat::AppendFieldAttributes(out, ShortCut(), Enable(), EnableASCII());
  return out;
}

Text CNameField::SetValue(TextView strNewValue) {
  Text before = value_;
  // The name check lets quotes, ";" and control characters pass; a name
  // with one would break the description and the program line, so it is
  // refused and the value stays.
  if (InlineFormat::UnwritableCharacter(strNewValue, true)) return before;
  // IsValidMOXName fails on an empty or blank text; that failure passes on
  // before anything changes.
  Value(SharedTools()->IsValidMOXName(strNewValue) ? strNewValue : TextView(default_));
  return before;
}

void CNameField::SetNextValue(const std::shared_ptr<TechHandler>& TechHandler, const Variant& strValue,
                              const Variant& bCheck) {
  const auto& tools = SharedTools();
  Text text = strValue.IsMissing() ? value_ : strValue.ToText();
  const bool ask = bCheck.IsMissing() || bCheck.ToBool();
  for (std::int32_t asked = 0;; ++asked) {
    const Text before = text;
    tools->IncStringFromLeft(text, kMaxIncrementLength);
    if (prefix_.size() + text.size() > kMaxAskedLength) break;
    if (!ask) break;
    // A text without digits (or one that may not grow any more) stays as it
    // is; asking again would give the same answer for ever, so it is taken.
    if (text == before) break;
    // Counting up to 24 characters could ask a host that knows every name
    // about 10^22 times; past this many answers the search gives up.
    if (asked == kMaxNameQuestions)
      throw Error(ErrorCode::Overflow, u"SetNextValue found no free name after 32767 questions to the host");
    bool exists = false;
    if (!TechHandler) throw Error(ErrorCode::ObjectRequired, u"SetNextValue needs the host object");
    TechHandler->VariableExists(prefix_ + text, exists);
    if (!exists) break;
  }
  SetValue(text);
}

bool CNameField::InitByAggregat(TextView strline, const std::shared_ptr<CParam>& cprmParent,
                                const std::shared_ptr<TechHandler>& TechHandler,
                                const std::shared_ptr<CMessageQueue>& MessageHandler, TextView AppTitle) {
  try {
    Reset();
    SetParentLink(cprmParent);
    FieldClause clause(ParentKey(), TechHandler, MessageHandler, AppTitle);
    if (!clause.Read(strline)) return clause.Fail(kPropDescriptionFailure, u"={VALUE {NAME: ??? }}");

    if (auto text = clause.Quoted(ClauseWords::kFormat)) {
      if (text->empty()) return clause.Fail(kPropDescriptionFailure, u"={VALUE {NAME: FORMAT[] \"???\" }}");
      Format(*text);
    }
    if (auto text = clause.Quoted(ClauseWords::kPrefix)) {
      if (text->empty()) return clause.Fail(kPropDescriptionFailure, u"={VALUE {NAME: PREFIX[] \"???\" }}");
      if (Contains(*text, u',')) return clause.FailChar(u"{ VALUE {NAME: PREFIX[] \"???\"}}", u',');
      prefix_ = *text;
    }
    auto text = clause.Quoted(ClauseWords::kDefaultText);
    if (!text) return clause.Fail(kPropExpect, u"={VALUE {NAME: }}|DEFAULT[] \"???\"");
    if (Contains(*text, u',')) return clause.FailChar(u"{ VALUE {NAME: DEFAULT[] \"???\"}}", u',');
    // An empty text makes the name check fail: false without a message.
    if (!SharedTools()->IsValidMOXName(*text))
      return clause.Fail(kPropDescriptionFailure, u"={VALUE {NAME: DEFAULT[] \"???\" }}");
    default_ = *text;
    Value(*text);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace OrvaForm
