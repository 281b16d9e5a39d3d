/*
 * Small text helpers that scan UTF-8 bytes and treat only ASCII characters specially, so
 * multi-byte characters pass through unchanged.
 */
#include "authoring/FormFileText.h"

namespace OrvaForm::FormFileText {

std::string_view TrimAscii(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

std::string Upper(std::string_view s) {
  std::string out(s);
  for (auto& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

std::string ClauseType(std::string_view clause) {
  std::string_view v = TrimAscii(clause);
  // The brace at index 0 puts any colon at 1 or later, so colon - 1 below cannot wrap: "{LIST:"
  // has its colon at 5 and yields 4 characters.
  if (v.empty() || v.front() != '{') return {};
  std::size_t colon = v.find(':');
  if (colon == std::string_view::npos) return {};
  return Upper(TrimAscii(v.substr(1, colon - 1)));
}

std::string OneLine(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      // Skips the LF of a CR LF pair, which would otherwise give two blanks.
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      out += ' ';
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace OrvaForm::FormFileText
