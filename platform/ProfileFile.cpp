#include "platform/ProfileFile.h"

#include <string>

#include "OrvaForm/Error.h"
#include "platform/TextLines.h"

namespace OrvaForm::platform {

namespace {

bool IsSpace(char16_t c) { return c == u' ' || c == u'\t'; }

Text TrimSpaces(TextView text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && IsSpace(text[begin])) ++begin;
  while (end > begin && IsSpace(text[end - 1])) --end;
  return Text(text.substr(begin, end - begin));
}

Text Unquote(Text value) {
  if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') && value.back() == value.front())
    return value.substr(1, value.size() - 2);
  return value;
}

[[noreturn]] void Fail(std::string_view fileName, std::size_t line, const std::string& reason) {
  throw Error(ErrorCode::ParseError, std::string(fileName) + ":" + std::to_string(line) + ": " + reason);
}

}  // namespace

ProfileFile ProfileFile::Parse(std::string_view bytes, std::string_view fileName) {
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  ProfileFile file;
  for (const TextLine& textLine : SplitLines(bytes)) {
    const std::size_t lineNumber = textLine.number;
    const std::string_view raw = textLine.content;
    if (raw.find('\0') != std::string_view::npos) Fail(fileName, lineNumber, "NUL byte in the line");
    const Text line = TrimSpaces(FromUtf8(raw));
    if (line.empty() || line.front() == u';') continue;
    if (line.front() == u'[') {
      const auto close = line.find(u']');
      if (close == Text::npos) Fail(fileName, lineNumber, "section header without \"]\"");
      file.sections_.push_back(Section{TrimSpaces(TextView(line).substr(1, close - 1)), {}});
      continue;
    }
    const auto eq = line.find(u'=');
    if (eq == Text::npos) Fail(fileName, lineNumber, "line is neither a section, a comment nor key=value");
    if (file.sections_.empty()) Fail(fileName, lineNumber, "key before the first section");
    Text key = TrimSpaces(TextView(line).substr(0, eq));
    if (key.empty()) Fail(fileName, lineNumber, "key without a name");
    file.sections_.back().entries.push_back(Entry{std::move(key), Unquote(TrimSpaces(TextView(line).substr(eq + 1)))});
  }
  return file;
}

std::optional<Text> ProfileFile::Value(TextView section, TextView key) const {
  const Text wantedSection = TrimSpaces(section);
  const Text wantedKey = TrimSpaces(key);
  for (const Section& s : sections_) {
    if (!EqualsNoCase(s.name, wantedSection)) continue;
    for (const Entry& e : s.entries)
      if (EqualsNoCase(e.key, wantedKey)) return e.value;
    return std::nullopt;  // only the first section of a name is searched
  }
  return std::nullopt;
}

}  // namespace OrvaForm::platform
