#pragma once
// The settings through which a host plugs its control and pump into the channel.

#include "OrvaForm/PlexaControl.h"

namespace OrvaForm::channel {

// Makes the control with the factory set last; ControlFailure when none is set
// or the factory gives none.
PlexaControlPtr MakeControl();

}  // namespace OrvaForm::channel
