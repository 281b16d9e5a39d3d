/*
 * Splits one brace clause into its type word and its top-level members in a single pass over the
 * characters. ScanClause finds the type and the commas that count, and hands each stretch between
 * them to MemberOf, which parts the name from the value. Nothing is rejected here: malformed text
 * still gives whatever members can be cut from it.
 */
#include "authoring/ClauseScan.h"

#include "authoring/FormFileText.h"
#include <algorithm>

namespace OrvaForm {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// A member from text[begin, end): its name up to the first blank, brace or
// quote, its value the rest.
ClauseMember MemberOf(std::string_view text, std::size_t begin, std::size_t end, std::size_t base) {
  while (begin < end && IsBlank(text[begin])) ++begin;
  while (end > begin && IsBlank(text[end - 1])) --end;
  std::size_t cut = begin;
  while (cut < end && !IsBlank(text[cut]) && text[cut] != '{' && text[cut] != '"') ++cut;
  ClauseMember m;
  m.name = std::string(text.substr(begin, cut - begin));
  m.nameOffset = base + begin;
  std::size_t value = cut;
  while (value < end && IsBlank(text[value])) ++value;
  m.value = std::string(text.substr(value, end - value));
  m.valueOffset = base + value;
  return m;
}

}  // namespace

ScannedClause ScanClause(std::string_view text, std::size_t base) {
  ScannedClause out;
  const std::size_t open = text.find('{');
  if (open == std::string_view::npos) return out;
  std::size_t i = open + 1;
  const std::size_t colon = text.find(':', i);
  // A colon counts only before the first brace or quote, so the one in {A {B: 1}} belongs to the
  // nested clause and the outer type stays empty.
  const std::size_t firstBrace = text.find_first_of("{}\"", i);
  if (colon != std::string_view::npos && colon < firstBrace) {
    out.type = FormFileText::Upper(FormFileText::TrimAscii(text.substr(i, colon - i)));
    i = colon + 1;
  }
  int depth = 0;
  bool inQuote = false;
  std::size_t start = i;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"') inQuote = !inQuote;
    if (inQuote) continue;
    if (c == '{') ++depth;
    // Depth is 0 inside the outer clause, so a closing brace met there ends the scan, while a
    // nested one only lowers the depth.
    if (c == '}' && depth-- == 0) break;
    if (c == ',' && depth == 0) {
      ClauseMember m = MemberOf(text, start, i, base);
      if (!m.name.empty()) out.members.push_back(std::move(m));
      start = i + 1;
    }
  }
  ClauseMember last = MemberOf(text, start, std::min(i, text.size()), base);
  if (!last.name.empty()) out.members.push_back(std::move(last));
  out.end = i < text.size() ? i + 1 : text.size();
  return out;
}

}  // namespace OrvaForm
