#include "Commands.h"
namespace orvaform_cli {
void AddTouchupCommand(CLI::App&, int&) {}
}  // namespace orvaform_cli
