// Holds the structure value, the token parser, the line splitter and the
// number reader to their reference forms: any text must give the same
// results, byte for byte.
//
// Input: UTF-8, or, after a leading 0xFF byte, raw little-endian UTF-16.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_text_input.h"
#include "fuzz/reference/ReaderDifferential.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const OrvaForm::Text text = OrvaForm::fuzz::Decode(data, size);
  const std::string difference = OrvaForm::reference::CompareReaders(text);
  if (!difference.empty()) OrvaForm::fuzz::Fail(difference.c_str(), text);
  return 0;
}
