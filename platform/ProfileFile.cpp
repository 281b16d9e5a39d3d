/*
 * Turns the bytes of a settings file into sections of keys and values kept in file order, and
 * answers lookups without regard to case. Parse decodes the bytes, ForEachLine cuts the text into
 * numbered lines, and ReadLine files each entry under the last section added, so lines must come
 * in file order. A bad line goes into a list with its number and does not stop the parse. Repeated
 * sections are stored as they come; it is Value that lets the first one count.
 */
#include "platform/ProfileFile.h"

#include <string>

#include "platform/TextEncoding.h"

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
  // The size check keeps a lone quote, which is its own first and last character, from counting as
  // a pair. Only one pair goes: ''a'' leaves 'a'.
  if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') && value.back() == value.front())
    return value.substr(1, value.size() - 2);
  return value;
}

// Calls read(line, number) for each line of text; line ends are "\r\n",
// "\n" or a lone "\r".
template <class Read>
void ForEachLine(TextView text, Read read) {
  std::size_t number = 1;
  std::size_t pos = 0;
  // A line break at the very end adds no empty line: "a\r\n" is one line, because pos then equals
  // the size.
  while (pos < text.size()) {
    const std::size_t end = text.find_first_of(u"\r\n", pos);
    if (end == TextView::npos) {
      read(text.substr(pos), number);
      return;
    }
    read(text.substr(pos, end - pos), number++);
    pos = end + (text[end] == u'\r' && end + 1 < text.size() && text[end + 1] == u'\n' ? 2 : 1);
  }
}

}  // namespace

ProfileFile ProfileFile::Parse(std::string_view bytes) {
  ProfileFile file;
  const DecodedSettings decoded = DecodeSettingsText(bytes);
  file.encoding_ = decoded.encoding;
  ForEachLine(decoded.text, [&](TextView line, std::size_t number) { file.ReadLine(line, number); });
  return file;
}

void ProfileFile::ReadLine(TextView raw, std::size_t number) {
  auto passOver = [&](const char* reason) { passedOver_.push_back({number, reason}); };
  auto note = [&](std::string reason) { notes_.push_back({number, std::move(reason)}); };
  if (const auto nul = raw.find(u'\0'); nul != TextView::npos) {
    note("NUL character: the line is read up to it");
    raw = raw.substr(0, nul);
  }
  const Text line = TrimSpaces(raw);
  if (line.empty() || line.front() == u';') return;
  if (line.front() == u'[') {
    // The name runs to the last "]": "[a]b]" is the section "a]b".
    const auto close = line.rfind(u']');
    if (close == Text::npos) return passOver("section header without \"]\"");
    if (close + 1 < line.size()) note("the text after \"]\" is not read");
    sections_.push_back(Section{TrimSpaces(TextView(line).substr(1, close - 1)), {}});
    return;
  }
  const auto eq = line.find(u'=');
  if (eq == Text::npos) return passOver("line is neither a section, a comment nor key=value");
  // An entry needs a section to go into; the nameless one makes sections_.back() below valid.
  if (sections_.empty()) {
    note("key before the first section: it belongs to a section without a name");
    sections_.push_back(Section{});
  }
  Text key = TrimSpaces(TextView(line).substr(0, eq));
  if (key.empty()) note("key without a name: it is found under the empty name");
  Text value = Unquote(TrimSpaces(TextView(line).substr(eq + 1)));
  // "a=1 ;x" has the value "1 ;x": a blank stands before the ";", so the note is written. "a=1;x"
  // gets none.
  if (const auto semicolon = value.find(u';');
      semicolon != Text::npos && semicolon > 0 && IsSpace(value[semicolon - 1]))
    note("\";\" does not start a comment after a value: it belongs to the value \"" + ToUtf8(value) + "\"");
  sections_.back().entries.push_back(Entry{std::move(key), std::move(value)});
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
