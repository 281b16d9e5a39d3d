#include "Commands.h"
namespace orvaform_cli {
void AddPreviewCommand(CLI::App&, int&) {}
}  // namespace orvaform_cli
