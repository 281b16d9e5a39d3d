// The registry writer's read-back: arbitrary bytes as a REGEDIT4 file, the
// key and value name from the input's first two lines. A value set in a
// file that reads must read back with its new value, the file must read
// again, only that value's lines may change, and setting the same value
// again changes no byte.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "OrvaForm/Error.h"
#include "fuzz/fuzz_text_input.h"
#include "platform/RegistryFile.h"

using namespace OrvaForm;
using platform::RegistryFile;

namespace {

constexpr std::uint32_t kRoots[] = {platform::RegRoot::kClassesRoot, platform::RegRoot::kCurrentUser,
                                    platform::RegRoot::kLocalMachine, platform::RegRoot::kUsers,
                                    platform::RegRoot::kCurrentConfig};

// Takes the text up to the next line feed off input.
std::string TakeLine(std::string_view& input) {
  const auto end = input.find('\n');
  std::string line(input.substr(0, end));
  input.remove_prefix(end == std::string_view::npos ? input.size() : end + 1);
  return line;
}

// The bytes that changed (after the common beginning and end) are no more
// than the value's one line, "NAME"=dword:XXXXXXXX with its line end, and
// for a key that had no section of its own its new header "[ROOT\KEY]".
bool ChangedOnlyTheValuesLine(const std::string& before, const std::string& after, const Text& key, const Text& name) {
  std::size_t head = 0;
  while (head < before.size() && head < after.size() && before[head] == after[head]) ++head;
  std::size_t tail = 0;
  while (tail < before.size() - head && tail < after.size() - head &&
         before[before.size() - 1 - tail] == after[after.size() - 1 - tail])
    ++tail;
  // Twice as many bytes in a UTF-16 file.
  return after.size() - head - tail <= 2 * (2 * ToUtf8(name).size() + ToUtf8(key).size() + 64);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::uint32_t root = kRoots[size % 5];
  const Text key = FromUtf8(TakeLine(input));
  const Text name = FromUtf8(TakeLine(input));
  const std::uint32_t value = static_cast<std::uint32_t>(size * 2654435761u);
  // The reader passes over what it cannot read; it never fails.
  std::optional<RegistryFile> file = RegistryFile::Parse(std::string(input));
  const std::string before = file->Bytes();
  try {
    if (!file->SetDWord(root, key, name, value)) {
      if (file->Bytes() != before) fuzz::Fail("a refused value changed the file", key);
      return 0;
    }
    const std::string after = file->Bytes();
    auto again = RegistryFile::Parse(after);
    const auto* read = again.FindValue(root, key, name);
    if (!read || read->type != platform::RegType::kDWord || read->dword != value)
      fuzz::Fail("the value set does not read back", key);
    if (!ChangedOnlyTheValuesLine(before, after, key, name)) fuzz::Fail("bytes beside the value changed", key);
    if (!again.SetDWord(root, key, name, value) || again.Bytes() != after)
      fuzz::Fail("setting the same value again changed the file", key);
  } catch (const Error& e) {
    fuzz::Fail("the written file failed", e.Message());
  }
  return 0;
}
