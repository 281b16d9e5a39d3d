// Feeds arbitrary bytes to the profile (INI) reader.
#include <cstdint>
#include <string_view>

#include "OrvaForm/Error.h"
#include "platform/ProfileFile.h"

using namespace OrvaForm;

// Parses the bytes and asks for two values, one under empty names; a library Error from either
// step is accepted, while any other exception escapes to the fuzzer.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  try {
    const auto file = platform::ProfileFile::Parse(bytes);
    file.Value(u"Version", u"Office");
    file.Value(u"", u"");
  } catch (const Error&) {
  }
  return 0;
}
