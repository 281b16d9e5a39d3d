/*
 * Finds the word table of a clause type and a single word in it, ignoring case. FindWord builds on
 * WordsOf, so an unknown type simply yields no word.
 */
#include "formrules/ClauseWords.h"

#include <algorithm>

namespace OrvaForm::ClauseWords {
namespace {

// "ITEM[12]": the item opening, decimal digits and "]".
bool IsItemWord(TextView upper) {
  // The length test refuses "ITEM[]", whose empty digit part would otherwise pass all_of.
  if (upper.size() <= kItemOpen.size() + 1 || upper.substr(0, kItemOpen.size()) != kItemOpen || upper.back() != u']')
    return false;
  const TextView digits = upper.substr(kItemOpen.size(), upper.size() - kItemOpen.size() - 1);
  return std::all_of(digits.begin(), digits.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; });
}

}  // namespace

std::span<const Word> WordsOf(TextView type) {
  const Text upper = ToUpper(type);
  if (upper == u"NUMBER") return kNumberWords;
  if (upper == u"REAL" || upper == u"FLOAT") return kRealWords;
  if (upper == u"FREE") return kFreeWords;
  if (upper == u"NAME") return kNameWords;
  if (upper == u"STATIC") return kStaticWords;
  if (upper == u"LIST") return kListWords;
  if (upper == kItemType) return kItemWords;
  return {};
}

const Word* FindWord(TextView type, TextView word) {
  const Text upper = ToUpper(word);
  for (const Word& w : WordsOf(type)) {
    // Item entries are matched by pattern because their number varies. The pointer returned leads
    // into a constant table and stays valid.
    if (w.kind == WordKind::Item ? IsItemWord(upper) : upper == w.name) return &w;
  }
  return nullptr;
}

}  // namespace OrvaForm::ClauseWords
