// Feeds arbitrary bytes to the REGEDIT4 reader, which passes over what it
// cannot read; a key that exists must take a 32-bit value and read back
// with it.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "OrvaForm/Error.h"
#include "platform/RegistryFile.h"

using namespace OrvaForm;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  try {
    auto file = platform::RegistryFile::Parse(bytes);
    for (const char16_t* key : {u"Software\\Orvatek\\Version", u"A", u""}) {
      file.FindValue(platform::RegRoot::kLocalMachine, key, u"Build");
      if (file.SetDWord(platform::RegRoot::kLocalMachine, key, u"Build", 0x12345678u)) {
        auto again = platform::RegistryFile::Parse(file.Bytes());
        const auto* value = again.FindValue(platform::RegRoot::kLocalMachine, key, u"Build");
        if (!value || value->dword != 0x12345678u) std::abort();
      }
    }
  } catch (const Error&) {
  }
  return 0;
}
