/*
 * Keeps a whole number with optional limits and step, reads it from a NUMBER clause and writes it
 * back as text. The value passes through Limited both when stored and when read, whatever
 * AutoLimit says. Min and Max keep the limits from crossing. InitByAggregat reads both limits
 * before DEFAULT, so the default is fitted to them.
 */
#include "OrvaForm/CNumberField.h"

#include <exception>

#include "OrvaForm/CTools.h"
#include "OrvaForm/InlineFormFormat.h"
#include "OrvaForm/Variant.h"
#include "fields/FieldClause.h"
#include "formrules/ClauseWords.h"

namespace OrvaForm {

using namespace std::string_view_literals;

namespace {

using namespace FieldText;

Text Sketch(TextView property) { return u"={VALUE {NUMBER: " + Text(property) + u" ??? }}"; }

// MIN, MAX, STEP and DEFAULT: a whole number without "," and ".". Reports
// the problem and answers nullopt; throws Overflow outside the 32-bit range.
std::optional<std::int32_t> WholeNumber(const FieldClause& clause, TextView property, const Text& value) {
  // Accepts "," and "." as decimal signs, so that "1,5" reaches the checks below and is reported
  // for its comma.
  if (value.empty() || !IsLocaleNumeric(value)) {
    clause.Fail(kPropDescriptionFailure, Sketch(property));
    return std::nullopt;
  }
  if (Contains(value, u',')) {
    clause.FailChar(Sketch(property), u',');
    return std::nullopt;
  }
  if (Contains(value, u'.')) {
    clause.FailChar(Sketch(property), u'.');
    return std::nullopt;
  }
  return RoundToInt32(ParseNumber(value));
}

}  // namespace

// Takes over the state of a new field, so InitByAggregat sets the parent link only afterwards.
void CNumberField::Reset() { *this = CNumberField(); }

// The order of the two tests does not matter, because Min and Max never leave min_ above max_ when
// both are set.
std::int32_t CNumberField::Limited(std::int32_t value) const {
  if (minSet_ && value < min_) return min_;
  if (maxSet_ && value > max_) return max_;
  return value;
}

void CNumberField::Value(std::int32_t value) { value_ = Limited(value); }
// Limited again on reading because a limit may have changed since: a stored 50 reads as 10 after
// Max(10), and as 50 again after Max(100).
std::int32_t CNumberField::Value() const { return Limited(value_); }

// A minimum above the maximum is cut to it: with a maximum of 10, Min(20) stores 10.
void CNumberField::Min(std::int32_t value) {
  minSet_ = true;
  min_ = (maxSet_ && value >= max_) ? max_ : value;
}

// The limit set first wins. MIN 20 with MAX 10 in a clause ends with both at 20, because MIN is
// read first.
void CNumberField::Max(std::int32_t value) {
  maxSet_ = true;
  max_ = (minSet_ && value <= min_) ? min_ : value;
}

// Zero and negative steps are ignored without a message, and the earlier step stays.
void CNumberField::Step(std::int32_t value) {
  if (value <= 0) return;
  stepSet_ = true;
  step_ = value;
}

void CNumberField::Format(TextView value) {
  if (value.empty()) return;
  formatSet_ = true;
  format_ = Text(value);
}

Text CNumberField::GetValue() const { return InlineFormat::NumberText(Value()); }

Text CNumberField::SetValue(TextView strNewValue) {
  Text before = GetValue();
  std::int32_t number = Value();
  // A text that cannot be converted leaves the value as it is; the caller gets the previous value
  // either way.
  if (SharedTools()->Str2Long(strNewValue, number)) Value(number);
  return before;
}

Text CNumberField::GetFormated() const {
  using InlineFormat::AppendNumber;
  Text out;
  out.reserve(128);
  out += u"{NUMBER: VALUE "sv;
  AppendNumber(out, Value());
  if (minSet_) {
    out += u", MIN "sv;
    AppendNumber(out, Min());
  }
  if (maxSet_) {
    out += u", MAX "sv;
    AppendNumber(out, Max());
  }
  if (stepSet_) {
    out += u", STEP "sv;
    AppendNumber(out, Step());
  }
  out += u",LIMIT "sv;
  out += InlineFormat::BoolText(AutoLimit());
  out += u'}';
  InlineFormat::AppendFieldAttributes(out, ShortCut(), Enable(), EnableASCII());
  return out;
}

bool CNumberField::InitByAggregat(TextView strline, const std::shared_ptr<CParam>& cprmParent,
                                  const std::shared_ptr<TechHandler>& TechHandler,
                                  const std::shared_ptr<CMessageQueue>& MessageHandler, TextView AppTitle) {
  try {
    Reset();
    SetParentLink(cprmParent);
    FieldClause clause(ParentKey(), TechHandler, MessageHandler, AppTitle);
    if (!clause.Read(strline)) return clause.Fail(kPropDescriptionFailure, u"={VALUE {NUMBER: ??? }}");

    // An absent property is skipped, while a faulty one has already been reported by WholeNumber,
    // so false is returned without a second message.
    if (auto text = clause.Plain(ClauseWords::kMin)) {
      auto number = WholeNumber(clause, ClauseWords::kMin, *text);
      if (!number) return false;
      Min(*number);
    }
    if (auto text = clause.Plain(ClauseWords::kMax)) {
      auto number = WholeNumber(clause, ClauseWords::kMax, *text);
      if (!number) return false;
      Max(*number);
    }
    if (auto text = clause.Plain(ClauseWords::kAutoLimit)) {
      const Text word = ToUpper(*text);
      if (word == u"TRUE") {
        AutoLimit(true);
      } else if (word == u"FALSE") {
        AutoLimit(false);
      } else {
        return clause.Fail(kPropDescriptionFailure, Sketch(ClauseWords::kAutoLimit));
      }
    }
    if (auto text = clause.Plain(ClauseWords::kStep)) {
      auto number = WholeNumber(clause, ClauseWords::kStep, *text);
      if (!number) return false;
      Step(*number);
    }
    if (auto text = clause.Quoted(ClauseWords::kFormat)) {
      if (text->empty()) return clause.FailText(kDescriptionFailure, u"VALUE|FORMAT[]|" + clause.Key());
      Format(*text);
    }
    // Has to follow MIN and MAX: with MAX 10, DEFAULT 50 is stored as 10.
    if (auto text = clause.Plain(ClauseWords::kDefault)) {
      auto number = WholeNumber(clause, ClauseWords::kDefault, *text);
      if (!number) return false;
      Value(*number);
    }
    return true;
  } catch (const std::exception&) {
    // An exception ends the reading without a message from here; properties read before it stay
    // set.
    return false;
  }
}

}  // namespace OrvaForm
