// Feeds arbitrary bytes to the reader of robot-language data and source
// files. A data file that reads must read again after one value is
// replaced in place, with the new value.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "OrvaForm/Error.h"
#include "simulator/ProgramDirectory.h"

using namespace OrvaForm;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  try {
    ProgramDirectory::ParseFile(bytes, u"R1/Program/fuzz.src");
  } catch (const Error&) {
  }
  ProgramFile file;
  try {
    file = ProgramDirectory::ParseFile(bytes, u"R1/Program/fuzz.dat");
  } catch (const Error&) {
    return 0;
  }
  for (const ProgramDeclaration& d : file.declarations) {
    if (!d.hasValue) continue;
    std::string changed = bytes;
    changed.replace(d.valueOffset, d.valueLength, "1");
    ProgramFile again;
    try {
      again = ProgramDirectory::ParseFile(changed, u"R1/Program/fuzz.dat");
    } catch (const Error&) {
      std::abort();  // a replaced value broke the file
    }
    bool found = false;
    for (const ProgramDeclaration& a : again.declarations)
      if (a.name == d.name && a.value == u"1") found = true;
    if (!found) std::abort();
    break;
  }
  return 0;
}
