#include "OrvaForm/CStruct.h"

#include <vector>

#include "OrvaForm/BoundedArray.h"
#include "OrvaForm/CParser.h"
#include "OrvaForm/CTools.h"
#include "OrvaForm/Error.h"
#include "toolkit/AggregateScan.h"
#include "toolkit/TokenReader.h"
#include "toolkit/ToolkitText.h"

namespace OrvaForm {

namespace {

using toolkit::TrimView;

const CTools& Tools() { return *SharedTools(); }

// Characters that show that the text before a ":" is part of a value, not
// a type name.
constexpr TextView kNoTypeCharacters = u"\",{}()";

bool CanBeTypeName(TextView token) { return !Tools().FindChrInStr(token, kNoTypeCharacters); }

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

// The text without every outer pair of braces around it, as
// CTools::RemoveOutsideCurlyBrackets strips them from a trimmed text.
TextView WithoutOutsideBraces(TextView text) {
  while (text.size() >= 2 && text.front() == u'{' && text.back() == u'}') text = text.substr(1, text.size() - 2);
  return text;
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
  const TextView inside = TrimView(WithoutOutsideBraces(TrimView(strString)));
  if (!Tools().IsAggregat(strString) || inside.empty()) return false;

  // The components are read while the inside is split; braces that turn
  // out not to balance at its end undo them.
  bool firstPart = true;
  bool readAll = true;
  const bool balanced = toolkit::ForEachTopLevelPart(inside, [&](TextView part) {
    if (firstPart) {
      firstPart = false;
      part = ReadTypePrefix(part, inside.back() == u':');
    }
    readAll = ReadComponent(part);
    return readAll;
  });
  if (!balanced) {
    Clear();
    return false;
  }
  return readAll;
}

// A type prefix: the first ":"-token of the first part, taken when a second
// token follows or the inside ends with ":" ("{E6POS:}"). Only a ":" of the
// first part itself counts: "{A 1, B 2:}" has no type. Returns the part
// without the prefix.
TextView CStruct::ReadTypePrefix(TextView first, bool insideEndsWithColon) {
  if (first.find(u':') == TextView::npos) return first;
  TextView token;
  std::size_t tokens = 0;
  toolkit::ForEachToken(first, u":", u" ", [&](TextView t) {
    if (tokens++ == 0) token = t;
  });
  if (!(insideEndsWithColon || tokens >= 2) || !CanBeTypeName(token)) return first;
  type_ = Text(TrimView(token));
  hasType_ = true;
  return AfterFirstColon(first);
}

bool CStruct::ReadComponent(TextView rawPart) {
  const TextView part = TrimView(rawPart);
  if (part.empty()) return true;
  const auto blank = part.find(kBlank);
  if (blank == TextView::npos) return false;
  return components_.TryAdd(TrimView(part.substr(blank + 1)), part.substr(0, blank));
}

bool CStruct::GetType(Text& strType) const {
  if (!hasType_) return false;
  strType = type_;
  return true;
}

KeyedCollection<Text> CStruct::Items() const {
  KeyedCollection<Text> names;
  for (const auto& [name, value] : components_) names.Add(name);
  return names;
}

bool CStruct::ShowVar(TextView strVar, Text& strErg) const {
  const Text* value = components_.TryItem(strVar);
  if (!value) {
    strErg.clear();
    return false;
  }
  strErg = *value;
  if (!IsCharArrayName(strVar)) return true;
  return Tools().TrimMOXIString(strErg);
}

bool CStruct::SetVar(TextView strString) {
  if (strString.empty()) return false;
  TextView text = TrimView(strString);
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
    const TextView part = TrimView(rawPart);
    const auto blank = part.find(kBlank);
    if (blank == TextView::npos) continue;
    const TextView name = part.substr(0, blank);
    Text current;
    if (ShowVar(name, current)) components_.Item(name) = Text(part.substr(blank + 1));
  }
  return false;
}

Text CStruct::GetAggregat(bool bWithType, bool bRoundFloats) const {
  const bool writeType = bWithType && hasType_;
  if (!writeType && components_.Empty()) return {};
  std::size_t size = 2 + (writeType ? type_.size() + 2 : 0);
  for (const auto& [name, value] : components_) size += name.size() + value.size() + 3;
  Text out;
  out.reserve(size);
  out += u'{';
  if (writeType) {
    out += type_;
    out += u": ";
  }
  bool firstComponent = true;
  for (const auto& [name, value] : components_) {
    if (!firstComponent) out += u", ";
    firstComponent = false;
    out += name;
    out += kBlank;
    if (bRoundFloats) out += Tools().RoundMOXString(value, 2);
    else out += value;  // not through a conditional, which would copy the value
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
