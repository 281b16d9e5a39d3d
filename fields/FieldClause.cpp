#include "fields/FieldClause.h"

#include "OrvaForm/InlineFormFormat.h"
#include "OrvaForm/Variant.h"

namespace OrvaForm {

namespace FieldText {

bool IsLocaleNumeric(TextView text) {
  const Text trimmed = TrimBlanks(text);
  // Refused before IsNumeric is asked, so "&H10" is no number here.
  if (!trimmed.empty() && trimmed.front() == u'&') return false;
  if (IsNumeric(trimmed)) return true;
  const auto comma = trimmed.find(u',');
  // A text with both signs is refused; otherwise the first comma is tried as a decimal point, so
  // "1,5" is tested as "1.5".
  if (comma == Text::npos || Contains(trimmed, u'.')) return false;
  Text pointed(trimmed);
  pointed[comma] = u'.';
  return IsNumeric(pointed);
}

}  // namespace FieldText

FieldClause::FieldClause(TextView parentKey, const std::shared_ptr<TechHandler>& techHandler,
                         const std::shared_ptr<CMessageQueue>& messageHandler, TextView appTitle)
    : key_(ToUpper(parentKey)), host_(techHandler), queue_(messageHandler), appTitle_(appTitle) {}

bool FieldClause::Read(TextView clause) { return struct_.Init(clause); }

std::optional<Text> FieldClause::Plain(TextView name) const {
  Text value;
  if (!struct_.ShowVar(name, value)) return std::nullopt;
  return value;
}

std::optional<Text> FieldClause::Quoted(TextView name) const {
  // ShowVar answers false both for a missing property and for one whose
  // value is not quoted; either counts as absent.
  return Plain(name);
}

bool FieldClause::FailText(TextView key, TextView paramText) const {
  InlineFormat::ReportProblem(queue_, host_, key, paramText, appTitle_);
  return false;
}

bool FieldClause::Fail(TextView key, TextView sketch) const { return FailText(key, u"PARAM " + key_ + Text(sketch)); }

// For key P1 and a comma the text is "PARAM P1", the sketch and "|,".
bool FieldClause::FailChar(TextView sketch, char16_t c) const {
  Text text = u"PARAM " + key_ + Text(sketch);
  text += u'|';
  text += c;
  return FailText(FieldText::kInvalidCharDetect, text);
}

}  // namespace OrvaForm
