#include "OrvaForm/CStruct.h"

#include <vector>

#include "OrvaForm/BoundedArray.h"
#include "OrvaForm/CParser.h"
#include "OrvaForm/Error.h"

namespace OrvaForm {

namespace {

// Stand-ins until the shared text toolkit is available.
bool IsAggregat(TextView sz) {
  const Text t = TrimBlanks(sz);
  return t.size() >= 2 && t.front() == u'{' && t.back() == u'}';
}
Text RemoveOutsideCurlyBrackets(TextView sz) {
  TextView t = sz;
  const auto first = t.find_first_not_of(kBlank);
  if (first == TextView::npos) return {};
  t = t.substr(first, t.find_last_not_of(kBlank) - first + 1);
  while (t.size() >= 2 && t.front() == u'{' && t.back() == u'}') t = t.substr(1, t.size() - 2);
  return Text(t);
}
bool DisambleAggregat(TextView line, TextArray& parts) {
  parts.Redim(0, 1, false);
  int depth = 0;
  bool quoted = false;
  Text current;
  for (char16_t c : line) {
    if (c == kQuote) quoted = !quoted;
    else if (!quoted && c == u'{') ++depth;
    else if (!quoted && c == u'}') --depth;
    else if (!quoted && depth == 0 && c == u',') {
      parts(parts.UBound()) = std::move(current);
      current.clear();
      parts.Append(Text());
      continue;
    }
    current += c;
  }
  parts(parts.UBound()) = std::move(current);
  return depth == 0;
}
bool TrimMOXIString(Text& s) {
  s = TrimBlanks(s);
  if (s.size() >= 2 && s.front() == kQuote && s.back() == kQuote) {
    s = s.substr(1, s.size() - 2);
    return true;
  }
  return s.size() == 1 && s.front() == kQuote;
}
Text RoundMOXString(TextView s, std::int32_t) { return Text(s); }

// Characters that show that the text before a ":" is part of a value, not
// a type name.
constexpr TextView kNoTypeCharacters = u"\",{}()";

bool CanBeTypeName(TextView token) { return token.find_first_of(kNoTypeCharacters) == TextView::npos; }

// A name with "[]" after its first character names a character array.
bool IsCharArrayName(TextView name) { return name.find(u"[]", 1) != TextView::npos; }

// The text after the first ":", or the whole text when there is none.
TextView AfterFirstColon(TextView text) {
  const auto colon = text.find(u':');
  return colon == TextView::npos ? text : text.substr(colon + 1);
}

// Where the second ":"-token of text begins: past the leading colons and
// blanks, the first token and the colons that end it.
TextView FromSecondToken(TextView text) {
  const auto firstToken = text.find_first_not_of(u": ");
  const auto colon = text.find(u':', firstToken);
  const auto second = text.find_first_not_of(u':', colon);
  return second == TextView::npos ? TextView() : text.substr(second);
}

// Splits at every separator outside double quotes; empty parts included.
std::vector<TextView> SplitOutsideQuotes(TextView text, char16_t separator) {
  std::vector<TextView> parts;
  bool quoted = false;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == kQuote) {
      quoted = !quoted;
    } else if (!quoted && text[i] == separator) {
      parts.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  parts.push_back(text.substr(start));
  return parts;
}

}  // namespace

void CStruct::Clear() {
  hasType_ = false;
  type_.clear();
  components_.Clear();
}

bool CStruct::Init(TextView strString) {
  Clear();
  if (strString.empty()) return false;
  const Text trimmed = TrimBlanks(strString);
  if (!IsAggregat(trimmed)) return false;
  const Text inside = TrimBlanks(RemoveOutsideCurlyBrackets(trimmed));
  if (inside.empty()) return false;

  TextArray parts;
  if (!DisambleAggregat(inside, parts)) return false;

  // A type prefix is the first token before a ":" of the first part.
  Text& first = parts(1);
  if (first.find(u':') != Text::npos) {
    CParser parser;
    const auto tokens = parser.Parse(first, u":");
    const Text token = tokens->Count() >= 1 ? tokens->Item(1) : Text();
    if ((inside.back() == u':' || tokens->Count() >= 2) && CanBeTypeName(token)) {
      type_ = TrimBlanks(token);
      hasType_ = true;
      first = Text(AfterFirstColon(first));
    }
  }

  for (std::int32_t i = 1; i <= parts.UBound(); ++i)
    if (!ReadComponent(parts(i))) return false;
  return true;
}

bool CStruct::ReadComponent(TextView rawPart) {
  const Text part = TrimBlanks(rawPart);
  if (part.empty()) return true;
  const auto blank = part.find(kBlank);
  if (blank == Text::npos) return false;
  Text name = part.substr(0, blank);
  if (components_.Contains(name)) return false;
  Text value = TrimBlanks(TextView(part).substr(blank + 1));
  const Text key = name;
  components_.Add(Component{std::move(name), std::move(value)}, key);
  return true;
}

bool CStruct::GetType(Text& strType) const {
  if (!hasType_) return false;
  strType = type_;
  return true;
}

KeyedCollection<Text> CStruct::Items() const {
  KeyedCollection<Text> names;
  for (const auto& [key, component] : components_) names.Add(component.name);
  return names;
}

bool CStruct::ShowVar(TextView strVar, Text& strErg) const {
  const Component* component = components_.TryItem(strVar);
  if (!component) {
    strErg.clear();
    return false;
  }
  strErg = component->value;
  if (!IsCharArrayName(strVar)) return true;
  return TrimMOXIString(strErg);
}

bool CStruct::SetVar(TextView strString) {
  if (strString.empty()) return false;
  const Text trimmed = TrimBlanks(strString);
  TextView text = trimmed;
  if (const auto open = text.find(u'{'); open != TextView::npos) text = text.substr(open + 1);
  if (const auto close = text.find(u'}'); close != TextView::npos) text = text.substr(0, close);

  // A type prefix; a ":" inside a quoted value does not make one, and the
  // components run on behind further ":".
  CParser parser;
  const auto tokens = parser.Parse(text, u":");
  TextView list = text;
  if (tokens->Count() >= 2 && CanBeTypeName(tokens->Item(1))) {
    type_ = tokens->Item(1);
    hasType_ = true;
    list = FromSecondToken(text);
  } else if (tokens->Count() == 1) {
    list = tokens->Item(1);
  }

  for (const TextView rawPart : SplitOutsideQuotes(list, u',')) {
    const Text part = TrimBlanks(rawPart);
    const auto blank = part.find(kBlank);
    if (blank == Text::npos) continue;
    const TextView name = TextView(part).substr(0, blank);
    Text current;
    if (ShowVar(name, current)) components_.Item(name).value = part.substr(blank + 1);
  }
  return false;
}

Text CStruct::GetAggregat(bool bWithType, bool bRoundFloats) const {
  const bool writeType = bWithType && hasType_;
  if (!writeType && components_.Empty()) return {};
  std::size_t size = 2 + (writeType ? type_.size() + 2 : 0);
  for (const auto& [key, component] : components_) size += component.name.size() + component.value.size() + 3;
  Text out;
  out.reserve(size);
  out += u'{';
  if (writeType) {
    out += type_;
    out += u": ";
  }
  bool firstComponent = true;
  for (const auto& [key, component] : components_) {
    if (!firstComponent) out += u", ";
    firstComponent = false;
    out += component.name;
    out += kBlank;
    out += bRoundFloats ? RoundMOXString(component.value, 2) : component.value;
  }
  out += u'}';
  return out;
}

void CStruct::RemoveItems(std::int32_t nItem) {
  if (nItem < 1 || nItem > components_.Count())
    throw Error(ErrorCode::SubscriptOutOfRange, "structure component position out of range");
  components_.Remove(nItem);
}

}  // namespace OrvaForm
