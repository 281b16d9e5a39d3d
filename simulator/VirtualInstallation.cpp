/*
 * Connects a virtual cell to the process-wide message pump and control factory, and disconnects it
 * again; both start by resetting the channel.
 */
#include "simulator/VirtualControl.h"

namespace OrvaForm {

// ---- installation -------------------------------------------------------------

std::shared_ptr<VirtualCellInstallation> InstallVirtualCell(std::shared_ptr<VirtualCell> cell) {
  auto installation = std::make_shared<VirtualCellInstallation>();
  installation->cell = cell ? std::move(cell) : std::make_shared<VirtualCell>();
  installation->pump = std::make_shared<VirtualMessagePump>(installation->cell);
  installation->behaviour = std::make_shared<ControlBehaviour>();
  ResetChannel();
  SetMessagePump(installation->pump);
  // The factory shares the cell and the behaviour but holds the installation weakly, so it does
  // not keep it alive. Controls can still be made after it is gone; they are just not recorded.
  std::weak_ptr<VirtualCellInstallation> weak = installation;
  SetControlFactory([cell = installation->cell, behaviour = installation->behaviour, weak]() -> PlexaControlPtr {
    auto control = std::make_shared<VirtualControl>(cell, behaviour);
    if (auto inst = weak.lock()) inst->control = control;
    return control;
  });
  return installation;
}

void UninstallVirtualCell() {
  ResetChannel();
  SetControlFactory(nullptr);
  SetMessagePump(nullptr);
}

}  // namespace OrvaForm
