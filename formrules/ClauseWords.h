#pragma once
// The words of the field description clauses, one table per field type:
// the field readers look their properties up under these names, and the
// form file checks know a clause's words from the same tables.
//
//   WordsOf(u"NUMBER") holds {kMin, WholeNumber}, ..., {kDefault, WholeNumber}
//   FindWord(u"LIST", u"item[3]")->kind == WordKind::Item
//   FindWord(u"NUMBER", u"MAXX") == nullptr
#include <array>
#include <span>

#include "OrvaForm/Text.h"

namespace OrvaForm::ClauseWords {

inline constexpr TextView kMin = u"MIN";
inline constexpr TextView kMax = u"MAX";
inline constexpr TextView kStep = u"STEP";
inline constexpr TextView kAutoLimit = u"AUTOLIMIT";
inline constexpr TextView kDefault = u"DEFAULT";
inline constexpr TextView kDefaultText = u"DEFAULT[]";
inline constexpr TextView kFormat = u"FORMAT[]";
inline constexpr TextView kPrefix = u"PREFIX[]";
inline constexpr TextView kPos = u"POS";
// A list's items are "ITEM[1]", "ITEM[2]", ...: kItemOpen, the number, "]".
inline constexpr TextView kItemOpen = u"ITEM[";
// The type word of an item clause and its words.
inline constexpr TextView kItemType = u"ITEM";
inline constexpr TextView kItemValue = u"VALUE[]";
inline constexpr TextView kItemDisp = u"DISP[]";

// What a word's value must be for its reader.
enum class WordKind { WholeNumber, RealNumber, Boolean, QuotedText, Item };

struct Word {
  TextView name;
  WordKind kind;
};

inline constexpr std::array<Word, 6> kNumberWords{{{kMin, WordKind::WholeNumber},
                                                   {kMax, WordKind::WholeNumber},
                                                   {kAutoLimit, WordKind::Boolean},
                                                   {kStep, WordKind::WholeNumber},
                                                   {kFormat, WordKind::QuotedText},
                                                   {kDefault, WordKind::WholeNumber}}};
inline constexpr std::array<Word, 6> kRealWords{{{kDefault, WordKind::RealNumber},
                                                 {kMin, WordKind::RealNumber},
                                                 {kMax, WordKind::RealNumber},
                                                 {kStep, WordKind::RealNumber},
                                                 {kAutoLimit, WordKind::Boolean},
                                                 {kFormat, WordKind::QuotedText}}};
inline constexpr std::array<Word, 2> kFreeWords{
    {{kDefaultText, WordKind::QuotedText}, {kFormat, WordKind::QuotedText}}};
inline constexpr std::array<Word, 3> kNameWords{
    {{kFormat, WordKind::QuotedText}, {kPrefix, WordKind::QuotedText}, {kDefaultText, WordKind::QuotedText}}};
inline constexpr std::array<Word, 1> kStaticWords{{{kDefaultText, WordKind::QuotedText}}};
inline constexpr std::array<Word, 3> kListWords{
    {{kItemOpen, WordKind::Item}, {kDefaultText, WordKind::QuotedText}, {kPos, WordKind::WholeNumber}}};
inline constexpr std::array<Word, 2> kItemWords{
    {{kItemDisp, WordKind::QuotedText}, {kItemValue, WordKind::QuotedText}}};

// The words of a clause type ("NUMBER", "REAL" or "FLOAT", "FREE", "NAME",
// "STATIC", "LIST", "ITEM"), compared without regard to case; empty for
// any other type.
std::span<const Word> WordsOf(TextView type);
// The entry of a word of a clause type; "ITEM[n]" with a whole number n
// matches kItemOpen. nullptr when the type has no such word.
const Word* FindWord(TextView type, TextView word);

}  // namespace OrvaForm::ClauseWords
