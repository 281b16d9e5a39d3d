#pragma once
// Reading a field description clause: the structure value, its properties
// and the one operator message that reports the first problem.
//
//   FieldClause clause(parentKey, host, queue, appTitle);
//   if (!clause.Read(text)) return clause.Fail(u"PropDescriptionFailure", u"={VALUE {FREE: ??? }}");
//   if (auto format = clause.Quoted(u"FORMAT[]")) ...
//
// Fail queues the message with "PARAM " + the key in front of the sketch
// and always returns false, so a reader ends with `return clause.Fail(...)`.

#include <memory>
#include <optional>

#include "OrvaForm/CStruct.h"
#include "OrvaForm/InlineFormFormat.h"
#include "OrvaForm/Text.h"

namespace OrvaForm {

class CMessageQueue;
class TechHandler;

namespace FieldText {

// Message keys raised while reading a clause.
inline constexpr TextView kPropDescriptionFailure = InlineFormat::kMsgPropDescriptionFailure;
inline constexpr TextView kInvalidCharDetect = InlineFormat::kMsgInvalidCharDetect;
inline constexpr TextView kPropExpect = InlineFormat::kMsgPropExpect;
inline constexpr TextView kDescriptionFailure = InlineFormat::kMsgDescriptionFailure;

// True when text holds the character c.
inline bool Contains(TextView text, char16_t c) { return text.find(c) != TextView::npos; }

// The numeric test of the description readers: an optionally signed decimal
// number with fraction and exponent, blanks around it allowed; "," is taken
// as the decimal separator of the machine's locale as well as ".", so that a
// value with a reserved "," is reported as such. Hexadecimal and octal forms
// (&H, &O) are refused: a property value with letters other than an
// exponent is no number.
bool IsLocaleNumeric(TextView text);

}  // namespace FieldText

class FieldClause {
 public:
  FieldClause(TextView parentKey, const std::shared_ptr<TechHandler>& techHandler,
              const std::shared_ptr<CMessageQueue>& messageHandler, TextView appTitle);

  // Reads the clause as a structure value; false when it is none.
  bool Read(TextView clause);
  // The value text of a plain property as written; nullopt when absent.
  std::optional<Text> Plain(TextView name) const;
  // The text between the quotes of a "[]" property; nullopt when absent or
  // when its value is not a quoted text.
  std::optional<Text> Quoted(TextView name) const;

  // Queues key with the text "PARAM KEY" + sketch; returns false.
  bool Fail(TextView key, TextView sketch) const;
  // Queues key with "PARAM KEY" + sketch + "|" + c; returns false.
  bool FailChar(TextView sketch, char16_t c) const;
  // Queues key with paramText as it is; returns false.
  bool FailText(TextView key, TextView paramText) const;

  // The parent's key in upper case.
  const Text& Key() const { return key_; }

 private:
  Text key_;
  std::shared_ptr<TechHandler> host_;
  std::shared_ptr<CMessageQueue> queue_;
  Text appTitle_;
  CStruct struct_;
};

}  // namespace OrvaForm
