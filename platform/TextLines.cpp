/*
 * Cuts bytes into lines that are views into the caller's buffer, so the buffer must outlive them,
 * and joining each content and ending in order gives the input back.
 */
#include "platform/TextLines.h"

namespace OrvaForm::platform {

std::vector<TextLine> SplitLines(std::string_view bytes) {
  std::vector<TextLine> lines;
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    std::size_t end = bytes.find_first_of("\r\n", pos);
    TextLine line;
    line.number = lines.size() + 1;
    line.offset = pos;
    if (end == std::string_view::npos) {
      line.content = bytes.substr(pos);
      pos = bytes.size();
    } else {
      line.content = bytes.substr(pos, end - pos);
      // "\r\n" counts as one ending; otherwise "a\r\nb" would yield an empty line between "a" and
      // "b".
      const std::size_t endingLength = bytes[end] == '\r' && end + 1 < bytes.size() && bytes[end + 1] == '\n' ? 2 : 1;
      line.ending = bytes.substr(end, endingLength);
      pos = end + endingLength;
    }
    lines.push_back(line);
  }
  return lines;
}

std::string_view DominantLineEnd(const std::vector<TextLine>& lines) {
  for (const TextLine& line : lines)
    if (!line.ending.empty()) return line.ending;
  return "\r\n";
}

}  // namespace OrvaForm::platform
