#include "OrvaForm/CMessageQueue.h"

#include <limits>
#include <vector>

#include "OrvaForm/Error.h"
#include "channel/frmPlexa.h"

namespace OrvaForm {
namespace {

constexpr char16_t kParamSeparator = u'|';

// Splits "a|b|c" into its pieces: a piece between two separators (or before
// a leading one) is empty, a trailing separator gives no piece after it.
// Positions are 16-bit: a separator past 32767 characters is Overflow.
std::vector<Text> SplitParams(TextView params) {
  std::vector<Text> pieces;
  std::size_t from = 0;
  for (;;) {
    const std::size_t bar = params.find(kParamSeparator, from);
    if (bar == TextView::npos) {
      if (from < params.size()) pieces.emplace_back(params.substr(from));
      return pieces;
    }
    if (bar + 1 > static_cast<std::size_t>(std::numeric_limits<std::int16_t>::max()))
      throw Error(ErrorCode::Overflow, "message parameters longer than 32767 characters");
    pieces.emplace_back(params.substr(from, bar - from));
    from = bar + 1;
  }
}

}  // namespace

std::int16_t CMessageQueue::Add(const TechHandlerPtr&, TextView szKey, std::int16_t nNumber, TextView szParams,
                                Text& szModul, EMessageType nTyp) {
  return Queue(szKey, nNumber, szParams, szModul, nTyp, false);
}

std::int16_t CMessageQueue::Add(const TechHandlerPtr&, TextView szKey, std::int16_t nNumber, TextView szParams,
                                TextView szModul, EMessageType nTyp) {
  Text module(szModul);
  return Queue(szKey, nNumber, szParams, module, nTyp, false);
}

std::int16_t CMessageQueue::AddWithDBParams(const TechHandlerPtr&, TextView szKey, std::int16_t nNumber,
                                            TextView szParams, Text& szModul, EMessageType nTyp) {
  return Queue(szKey, nNumber, szParams, szModul, nTyp, true);
}

std::int16_t CMessageQueue::AddWithDBParams(const TechHandlerPtr&, TextView szKey, std::int16_t nNumber,
                                            TextView szParams, TextView szModul, EMessageType nTyp) {
  Text module(szModul);
  return Queue(szKey, nNumber, szParams, module, nTyp, true);
}

std::int16_t CMessageQueue::Queue(TextView szKey, std::int16_t nNumber, TextView szParams, Text& szModul,
                                  EMessageType nTyp, bool bDBParams) {
  if (szKey.empty()) return 0;
  const std::vector<Text> params = SplitParams(szParams);
  auto record = Create<CMsgData>();
  record->DBMessage(szKey);
  if (szModul.size() >= 4 && ToUpper(TextView(szModul).substr(0, 4)) == u"ORVA") szModul.erase(0, 4);
  record->MessageType(nTyp);
  record->Message(nNumber);
  record->DBModule(szModul);
  record->DBCause(szModul);
  for (const Text& param : params) record->AddParam(param, bDBParams);
  if (queue_.Count() >= std::numeric_limits<std::int16_t>::max())
    throw Error(ErrorCode::Overflow, "more than 32767 messages waiting");
  queue_.Add(record);
  const auto queued = static_cast<std::int16_t>(queue_.Count());
  Send();
  return queued;
}

// Hands every waiting record to the channel, first to last. Starting a
// message may run pending events, and an Add made there sends the queue
// nested: it leaves the records the outer calls are sending to them.
void CMessageQueue::Send() {
  const std::int32_t position = inFlight_ + 1;
  while (queue_.Count() >= position) {
    CMsgDataPtr record = queue_.Item(position);
    ++inFlight_;
    try {
      frmPlexa::Instance()->StartAsyncAddMessage(record);
    } catch (...) {
      --inFlight_;
      throw;
    }
    --inFlight_;
    queue_.Remove(position);
  }
}

}  // namespace OrvaForm
