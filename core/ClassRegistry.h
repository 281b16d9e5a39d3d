#pragma once
// Registration of the library's public classes under their names. Each
// subsystem registers its own classes in its Register...Classes function;
// RegisterLibraryClasses calls them all once.

namespace OrvaForm {
void RegisterLibraryClasses();

void RegisterToolkitClasses();
void RegisterChannelClasses();
void RegisterEnvironmentClasses();
void RegisterFieldClasses();
void RegisterInlineFormClasses();
void RegisterTouchUpClasses();
void RegisterStatusKeyClasses();
}  // namespace OrvaForm
