#include "OrvaForm/CFloatField.h"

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

// Texts for a reserved character carry no "=" after the key.
Text Sketch(TextView property) { return u"={VALUE {REAL: " + Text(property) + u" ??? }}"; }
Text CharSketch(TextView property) { return u"{VALUE {REAL: " + Text(property) + u" ??? }}"; }

// Numeric in the locale's notation, or with its first "." read as the
// locale's decimal separator.
bool IsRealNumeric(const Text& value) {
  if (IsLocaleNumeric(value)) return true;
  const auto point = value.find(u'.');
  if (point == Text::npos) return false;
  // A text such as 0.5 is tried again as 0,5; only this copy is altered.
  Text comma = value;
  comma[point] = u',';
  return IsLocaleNumeric(comma);
}

// Reports the first reserved character of value in the order given;
// true when there was one.
bool FailOnReserved(const FieldClause& clause, TextView property, const Text& value, char16_t first, char16_t second) {
  for (char16_t c : {first, second}) {
    if (Contains(value, c)) {
      clause.FailChar(CharSketch(property), c);
      return true;
    }
  }
  return false;
}

// MIN, MAX and STEP: numeric, then free of reserved characters. Reports the
// problem and answers nullopt.
std::optional<double> Bound(const FieldClause& clause, TextView property, const Text& value, char16_t first,
                            char16_t second) {
  if (value.empty() || !IsRealNumeric(value)) {
    clause.Fail(kPropDescriptionFailure, Sketch(property));
    return std::nullopt;
  }
  if (FailOnReserved(clause, property, value, first, second)) return std::nullopt;
  return LeadingNumber(value);
}

}  // namespace

void CFloatField::Reset() { *this = CFloatField(); }

double CFloatField::Limited(double value) const {
  if (minSet_ && value < min_) return min_;
  if (maxSet_ && value > max_) return max_;
  return value;
}

void CFloatField::Value(double value) { value_ = Limited(value); }
// When DEFAULT 50 is stored before MAX 10 is known, value_ stays 50; limiting on read makes the
// answer 10.
double CFloatField::Value() const { return Limited(value_); }

// A minimum at or above a set maximum is pulled down to it, which keeps the range from inverting.
// With a maximum of 10, a minimum of 12 is stored as 10.
void CFloatField::Min(double value) {
  minSet_ = true;
  min_ = (maxSet_ && value >= max_) ? max_ : value;
}

// The bound set later is the one that yields: with a minimum of 5, a maximum of 3 is stored as 5.
void CFloatField::Max(double value) {
  maxSet_ = true;
  max_ = (minSet_ && value <= min_) ? min_ : value;
}

// Zero, negative numbers and NaN are ignored and leave the former step in place; writing the test
// as a negation is what catches NaN.
void CFloatField::Step(double value) {
  if (!(value > 0)) return;
  stepSet_ = true;
  step_ = value;
}

void CFloatField::Format(TextView value) {
  if (value.empty()) return;
  formatSet_ = true;
  format_ = Text(value);
}

Text CFloatField::GetValue() const { return SharedTools()->Float2Str(Value()); }

// Returns the text from before the change. A text that does not convert leaves the number alone,
// and a converted one is limited before it is stored.
Text CFloatField::SetValue(TextView strValue) {
  Text before = GetValue();
  double number = Value();
  if (SharedTools()->Str2Double(strValue, number)) Value(number);
  return before;
}

// Optional properties appear only when they were set, while VALUE and LIMIT are written
// regardless. VALUE is the limited number, not the stored one.
Text CFloatField::GetFormated() const {
  const auto& tools = SharedTools();
  Text out;
  out.reserve(128 + format_.size());
  out += u"{FLOAT: VALUE "sv;
  out += tools->Float2Str(Value());
  if (minSet_) {
    out += u", MIN "sv;
    out += tools->Float2Str(Min());
  }
  if (maxSet_) {
    out += u", MAX "sv;
    out += tools->Float2Str(Max());
  }
  if (stepSet_) {
    out += u", STEP "sv;
    out += tools->Float2Str(Step());
  }
  if (formatSet_) {
    out += u", FORMAT[] "sv;
    InlineFormat::AppendQuoted(out, format_);
  }
  out += u",LIMIT "sv;
  out += InlineFormat::BoolText(AutoLimit());
  out += u'}';
  InlineFormat::AppendFieldAttributes(out, ShortCut(), Enable(), EnableASCII());
  return out;
}

bool CFloatField::InitByAggregat(TextView strline, const std::shared_ptr<CParam>& cprmParent,
                                 const std::shared_ptr<TechHandler>& TechHandler,
                                 const std::shared_ptr<CMessageQueue>& MessageHandler, TextView AppTitle) {
  try {
    // Clears bounds and format left by an earlier clause. The parent link must follow this reset
    // and precede ParentKey, which reads it.
    Reset();
    SetParentLink(cprmParent);
    FieldClause clause(ParentKey(), TechHandler, MessageHandler, AppTitle);
    if (!clause.Read(strline)) return clause.Fail(kPropDescriptionFailure, u"={VALUE {REAL: ??? }}");

    // DEFAULT has no numeric test: a text without a leading number gives 0.
    if (auto text = clause.Plain(ClauseWords::kDefault)) {
      if (text->empty()) return clause.Fail(kPropDescriptionFailure, Sketch(ClauseWords::kDefault));
      if (FailOnReserved(clause, ClauseWords::kDefault, *text, u'"', u',')) return false;
      Value(LeadingNumber(*text));
    }
    if (auto text = clause.Plain(ClauseWords::kMin)) {
      auto number = Bound(clause, ClauseWords::kMin, *text, u'"', u',');
      if (!number) return false;
      Min(*number);
    }
    if (auto text = clause.Plain(ClauseWords::kMax)) {
      auto number = Bound(clause, ClauseWords::kMax, *text, u'"', u',');
      if (!number) return false;
      Max(*number);
    }
    if (auto text = clause.Plain(ClauseWords::kStep)) {
      auto number = Bound(clause, ClauseWords::kStep, *text, u',', u'"');
      if (!number) return false;
      Step(*number);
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
    if (auto text = clause.Quoted(ClauseWords::kFormat)) {
      // Format would silently ignore an empty text, so it is reported here instead.
      if (text->empty()) return clause.Fail(kPropDescriptionFailure, u"={VALUE {REAL: FORMAT[] \"???\" }}");
      Format(*text);
    }
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace OrvaForm
