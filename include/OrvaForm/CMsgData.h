#pragma once
// Message and dialog records: what an operator message or dialog shows.
//
// A record names an entry of the controller's message database (module and
// key) and carries the parameters the database text inserts, each marked as
// plain text or as a further database key. The message and dialog commands
// hand every field to the control.
//
//   auto msg = OrvaForm::Create<OrvaForm::CMsgData>();
//   msg->DBModule(u"OrvaTPBASIS");          // stored as "TPBASIS"
//   msg->DBMessage(u"MsgKey");
//   msg->AddParam(u"P1");
//   msg->AddParam(u"OtherKey", true);       // translated by the controller
//   msg->Params().ToTextArray();            // {0: "P1", 1: "OtherKey"}
//
// The parameter array and its flag array grow by ten elements when full and
// are cut to the parameter count when they are read. A new record reads one
// element "" (false) while it has no parameters. The count stops at 32767:
// the append after that stores its text and flag and then throws Overflow.

#include <cstdint>
#include <memory>

#include "OrvaForm/BoundedArray.h"
#include "OrvaForm/Object.h"
#include "OrvaForm/Text.h"
#include "OrvaForm/TimeStamp.h"
#include "OrvaForm/Variant.h"

namespace OrvaForm {

// Kinds of operator message, as the controller knows them.
enum EMessageType : std::int32_t {
  eMessageTypeInfo = 1,
  eMessageTypeState = 2,
  eMessageTypeQuitt = 4,  // stays shown until the operator acknowledges it
};

// Kinds of dialog.
enum EDialogType : std::int32_t {
  eMessageTypeWait = 32,
  eMessageTypeDialog = 256,
};

namespace detail {

// A text array, its flag array and the one count of both.
class RecordList {
 public:
  RecordList();

  // Appends a text and its flag at index lower + count of the text array,
  // growing either array by ten when it does not reach that index. Throws
  // Overflow after storing them when the count is 32767 already, Overflow
  // (nothing stored) when an array would have to grow past the last 32-bit
  // index, and SubscriptOutOfRange (nothing stored) when a written flag
  // array starts after that index.
  void Append(TextView text, bool flag);
  std::int16_t Count() const noexcept { return count_; }

  // The arrays after fitting them to the count.
  const TextArray& Texts();
  const BoolArray& Flags();
  // Replaces an array by a copy of the variant's array; TypeMismatch (and
  // nothing changed) unless every element is a text (a boolean).
  void Texts(const Variant& value);
  void Flags(const Variant& value);

  // The stored arrays as they are, without fitting.
  const TextArray& RawTexts() const noexcept { return texts_; }
  const BoolArray& RawFlags() const noexcept { return flags_; }

 private:
  TextArray texts_;
  BoolArray flags_;
  std::int16_t count_ = 0;
};

}  // namespace detail

// A variant holding a copy of a flag array (for writing DBParams and
// DBAnswers), and the way back: every element converted to a boolean
// (TypeMismatch for a variant that holds no array or an element that is no
// boolean or number).
Variant BoolArrayToVariant(const BoolArray& flags);
// The way back, see above.
BoolArray VariantToBoolArray(const Variant& value);

// An operator message.
class CMsgData : public Object {
 public:
  CMsgData();

  // When the message arose: a new time stamp at creation; written, the
  // record keeps the given object itself.
  const TimeStampPtr& Time() const noexcept { return time_; }
  void Time(TimeStampPtr objTime) noexcept { time_ = std::move(objTime); }
  // No operation sets it: always none.
  TimeStampPtr SubTime() const noexcept { return nullptr; }

  // Handle under which the controller shows the message; 0 before.
  std::int32_t MsgHandle() const noexcept { return msgHandle_; }
  void MsgHandle(std::int32_t value) noexcept { msgHandle_ = value; }
  // Kind of message; any 32-bit number is kept.
  EMessageType MessageType() const noexcept { return static_cast<EMessageType>(messageType_); }
  void MessageType(std::int32_t value) noexcept { messageType_ = value; }
  // Message number.
  std::int32_t Message() const noexcept { return message_; }
  void Message(std::int32_t value) noexcept { message_ = value; }
  // Database module and cause; a text that begins with "ORVA" (any case)
  // is stored without those four characters.
  const Text& DBModule() const noexcept { return dbModule_; }
  void DBModule(TextView value);
  // The cause, stored as DBModule is.
  const Text& DBCause() const noexcept { return dbCause_; }
  void DBCause(TextView value);
  // Key of the message in the module; stored unchanged.
  const Text& DBMessage() const noexcept { return dbMessage_; }
  void DBMessage(TextView value) { dbMessage_ = Text(value); }

  // The parameters (texts) and their database flags (booleans), as
  // variants holding a copy of the fitted arrays. Writing stores a copy of
  // the given array; another kind of content is TypeMismatch.
  Variant Params();
  void Params(const Variant& value);
  // The database flags of the parameters, as Params.
  Variant DBParams();
  void DBParams(const Variant& value);
  // Appends a parameter; bDBParam true when it is a database key itself.
  void AddParam(TextView strParam, bool bDBParam = false);

  // The fitted arrays themselves, and the number of parameters added.
  const TextArray& ParamsArray() { return params_.Texts(); }
  // The flags, fitted to the parameters.
  const BoolArray& DBParamsArray() { return params_.Flags(); }
  // The number of parameters added.
  std::int16_t ParamCount() const noexcept { return params_.Count(); }
  // The parameters and flags as stored, for the channel.
  const detail::RecordList& ParamList() const noexcept { return params_; }

  Text TypeName() const override { return u"CMsgData"; }

 private:
  TimeStampPtr time_;
  std::int32_t msgHandle_ = 0;
  std::int32_t messageType_ = eMessageTypeInfo;
  std::int32_t message_ = 0;
  Text dbModule_;
  Text dbCause_;
  Text dbMessage_;
  detail::RecordList params_;
};

// A dialog: a message with answer buttons and the answer chosen.
class CDlgData : public Object {
 public:
  CDlgData();

  // When the dialog arose: a new time stamp at creation (as CMsgData::Time).
  const TimeStampPtr& Time() const noexcept { return time_; }
  void Time(TimeStampPtr objTime) noexcept { time_ = std::move(objTime); }
  // Always none (as CMsgData::SubTime).
  TimeStampPtr SubTime() const noexcept { return nullptr; }
  // Handle under which the controller shows the dialog; 0 before.
  std::int32_t MsgHandle() const noexcept { return msgHandle_; }
  void MsgHandle(std::int32_t value) noexcept { msgHandle_ = value; }
  // Kind of dialog; any 32-bit number is kept. Initially eMessageTypeDialog.
  EDialogType MessageType() const noexcept { return static_cast<EDialogType>(messageType_); }
  void MessageType(std::int32_t value) noexcept { messageType_ = value; }
  // Message number.
  std::int32_t Message() const noexcept { return message_; }
  void Message(std::int32_t value) noexcept { message_ = value; }
  // Database module, stored as CMsgData::DBModule is.
  const Text& DBModule() const noexcept { return dbModule_; }
  void DBModule(TextView value);
  // Database cause, stored as CMsgData::DBCause is.
  const Text& DBCause() const noexcept { return dbCause_; }
  void DBCause(TextView value);
  // Key of the dialog's text in the module; stored unchanged.
  const Text& DBMessage() const noexcept { return dbMessage_; }
  void DBMessage(TextView value) { dbMessage_ = Text(value); }

  // The parameters, as CMsgData::Params.
  Variant Params();
  void Params(const Variant& value);
  // The parameters' database flags, as CMsgData::DBParams.
  Variant DBParams();
  void DBParams(const Variant& value);
  // The answer buttons and their database flags, like the parameters.
  Variant Answers();
  void Answers(const Variant& value);
  // The answers' database flags, as DBParams.
  Variant DBAnswers();
  void DBAnswers(const Variant& value);
  // Number of the answer the operator chose; -1 while none has come.
  std::int16_t Answer() const noexcept { return answer_; }
  void Answer(std::int16_t value) noexcept { answer_ = value; }

  // Appends a parameter, as CMsgData::AddParam.
  void AddParam(TextView strParam, bool bDBParam = false);
  // Appends an answer button; bDBAnswer true when its text is a database key.
  void AddAnswer(TextView strAnswer, bool bDBAnswer = false);

  // The fitted parameters.
  const TextArray& ParamsArray() { return params_.Texts(); }
  // The fitted parameter flags.
  const BoolArray& DBParamsArray() { return params_.Flags(); }
  // The fitted answer texts.
  const TextArray& AnswersArray() { return answers_.Texts(); }
  // The fitted answer flags.
  const BoolArray& DBAnswersArray() { return answers_.Flags(); }
  // The number of parameters added.
  std::int16_t ParamCount() const noexcept { return params_.Count(); }
  // The number of answers added.
  std::int16_t AnswerCount() const noexcept { return answers_.Count(); }
  // The parameters and flags as stored, for the channel.
  const detail::RecordList& ParamList() const noexcept { return params_; }
  // The answers and flags as stored, for the channel.
  const detail::RecordList& AnswerList() const noexcept { return answers_; }

  Text TypeName() const override { return u"CDlgData"; }

 private:
  TimeStampPtr time_;
  std::int32_t msgHandle_ = 0;
  std::int32_t messageType_ = eMessageTypeDialog;
  std::int32_t message_ = 0;
  Text dbModule_;
  Text dbCause_;
  Text dbMessage_;
  detail::RecordList params_;
  detail::RecordList answers_;
  std::int16_t answer_ = -1;
};

using CMsgDataPtr = std::shared_ptr<CMsgData>;
using CDlgDataPtr = std::shared_ptr<CDlgData>;

}  // namespace OrvaForm
