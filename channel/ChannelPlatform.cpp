/*
 * Keeps one process-wide control factory and message pump that a host sets, and makes controls
 * from the factory on request; a factory set later affects only the controls made after it.
 */
#include "channel/ChannelPlatform.h"

#include <utility>

#include "OrvaForm/Error.h"

namespace OrvaForm {
namespace {

struct Settings {
  PlexaControlFactory controlFactory;
  MessagePumpPtr pump;
};

// Built on the first call, so a setter may already run during another unit's static
// initialization.
Settings& TheSettings() {
  static Settings settings;
  return settings;
}

}  // namespace

void SetControlFactory(PlexaControlFactory factory) { TheSettings().controlFactory = std::move(factory); }
void SetMessagePump(MessagePumpPtr pump) { TheSettings().pump = std::move(pump); }
MessagePumpPtr GetMessagePump() { return TheSettings().pump; }

namespace channel {

PlexaControlPtr MakeControl() {
  const auto& factory = TheSettings().controlFactory;
  if (!factory)
    throw Error(ErrorCode::ControlFailure,
                "no controller-communication control is installed (SetControlFactory was not called)");
  PlexaControlPtr control = factory();
  if (!control) throw Error(ErrorCode::ControlFailure, "the control factory made no control");
  return control;
}

}  // namespace channel
}  // namespace OrvaForm
