#pragma once
// The operator-message queue: how the library and its callers report a
// problem to the operator.
//
// Add fills a message record from a database key, its parameters and its
// module and sends it at once through the channel to the controller's
// message window. Parameters are one text, separated by "|":
//
//   auto queue = OrvaForm::Create<OrvaForm::CMessageQueue>();
//   Text module = u"OrvaTPBASIS";
//   queue->Add(host, u"MsgKey", 12, u"first|second", module);   // returns 1
//   // sent: module and cause "TPBASIS", parameters "first", "second";
//   // the caller's module variable now holds "TPBASIS" as well.
//
// A message of type eMessageTypeQuitt stays shown until the operator
// acknowledges it; any other is withdrawn again once the controller has
// shown it, since the queue keeps no command. A record whose sending failed
// stays queued (with those behind it) and goes with the next call.

#include <cstdint>
#include <memory>

#include "OrvaForm/CMsgData.h"
#include "OrvaForm/KeyedCollection.h"
#include "OrvaForm/Object.h"
#include "OrvaForm/TechHandler.h"
#include "OrvaForm/Text.h"

namespace OrvaForm {

// The operator-message queue (see the overview above).
class CMessageQueue : public Object {
 public:
  // Queues and sends the message szKey of module szModul with the "|"
  // separated szParams as plain-text parameters; returns the number of
  // queued records right after queuing (0 and nothing sent for an empty
  // key). szModul loses a leading "ORVA" (any case) in the caller's
  // variable too. TechHandler is not used. Failures of the channel pass on.
  std::int16_t Add(const TechHandlerPtr& TechHandler, TextView szKey, std::int16_t nNumber, TextView szParams,
                   Text& szModul, EMessageType nTyp = eMessageTypeInfo);
  // As above with a module that is not the caller's variable.
  std::int16_t Add(const TechHandlerPtr& TechHandler, TextView szKey, std::int16_t nNumber = 0, TextView szParams = {},
                   TextView szModul = {}, EMessageType nTyp = eMessageTypeInfo);

  // As Add, with every parameter marked as a database key that the
  // controller translates.
  std::int16_t AddWithDBParams(const TechHandlerPtr& TechHandler, TextView szKey, std::int16_t nNumber,
                               TextView szParams, Text& szModul, EMessageType nTyp = eMessageTypeInfo);
  // As above with a module that is not the caller's variable.
  std::int16_t AddWithDBParams(const TechHandlerPtr& TechHandler, TextView szKey, std::int16_t nNumber = 0,
                               TextView szParams = {}, TextView szModul = {}, EMessageType nTyp = eMessageTypeInfo);

  // Number of records waiting (after a failed sending).
  std::int32_t Pending() const noexcept { return queue_.Count(); }

  Text TypeName() const override { return u"CMessageQueue"; }

 private:
  std::int16_t Queue(TextView szKey, std::int16_t nNumber, TextView szParams, Text& szModul, EMessageType nTyp,
                     bool bDBParams);
  void Send();

  KeyedCollection<CMsgDataPtr> queue_;
  // Records at the front that an outer Send is handing to the channel.
  std::int32_t inFlight_ = 0;
};

using CMessageQueuePtr = std::shared_ptr<CMessageQueue>;

}  // namespace OrvaForm
