#include "Commands.h"
namespace orvaform_cli {
void AddFormCommand(CLI::App&, int&) {}
}  // namespace orvaform_cli
