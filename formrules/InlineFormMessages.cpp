/*
 * Hands a problem's key and text to the caller's queue as an info message.
 */
#include "OrvaForm/CMessageQueue.h"
#include "OrvaForm/InlineFormFormat.h"

namespace OrvaForm::InlineFormat {

void ReportProblem(const std::shared_ptr<CMessageQueue>& messageHandler,
                   const std::shared_ptr<TechHandler>& techHandler, TextView key, TextView paramText,
                   TextView appTitle) {
  // A null queue is allowed: the problem is then dropped.
  if (!messageHandler) return;
  messageHandler->Add(techHandler, key, 0, paramText, appTitle, eMessageTypeInfo);
}

}  // namespace OrvaForm::InlineFormat
