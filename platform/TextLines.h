#pragma once
// Splits file bytes into lines, keeping where each line and its line end
// lie, so that an editor of the file can replace one line and keep every
// other byte. Line ends are "\r\n", "\n" or a lone "\r".

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace OrvaForm::platform {

struct TextLine {
  std::size_t number = 0;    // 1-based
  std::size_t offset = 0;    // first byte of the line
  std::string_view content;  // without the line end
  std::string_view ending;   // "\r\n", "\n", "\r" or "" on the last line
};

// A line a reader could not read and passed over; the rest of the file
// still answers.
struct PassedOverLine {
  std::size_t number = 0;  // 1-based
  std::string reason;
};

// The lines of bytes; a final line end does not start another line.
std::vector<TextLine> SplitLines(std::string_view bytes);

// The line end used first in the lines, "\r\n" when there is none.
std::string_view DominantLineEnd(const std::vector<TextLine>& lines);

}  // namespace OrvaForm::platform
