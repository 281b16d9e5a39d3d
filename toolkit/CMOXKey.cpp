/*
 * Builds two hash tables, one of reserved words and one of operators, from constant word lists
 * grouped by type code, and answers whether a text is in one of them and under which code. The
 * constructor fills both through Fill, which also reports the longest key, and Lookup uses that
 * length to turn long texts away before any conversion. After construction the tables are only
 * read, so one shared instance serves all callers.
 */
#include "toolkit/CMOXKey.h"

#include <algorithm>
#include <initializer_list>

namespace OrvaForm {
namespace {

struct Group {
  std::int16_t type;
  std::initializer_list<const char16_t*> words;
};

// Words must be written in upper case here, because Lookup upper-cases the text it is asked about
// and then compares exactly.
const std::initializer_list<Group> kTokenGroups = {
    {ToInt16(MOX_TOKEN_TYPE::CMD),
     {u"ADJUST", u"AJOG",    u"AJOGOFF", u"ANALYSE",      u"ASYPTP",  u"BREAK",     u"CALIBRATE", u"CANCEL",
      u"CLOSE",  u"COPY",    u"DATUEB",  u"DELETE",       u"DESCR",   u"DEVCONTOL", u"DIR",       u"DOWNLOAD",
      u"EDIT",   u"ENDEDIT", u"ENDINST", u"ERASE",        u"FIND",    u"GET",       u"GOTO",      u"HALT",
      u"INSERT", u"INSTALL", u"LINK",    u"MOVE",         u"MOVEOFF", u"OPEN",      u"PRINT",     u"RENAME",
      u"RESET",  u"RSYS",    u"RUN",     u"SHOW",         u"SON",     u"SREAD",     u"START",     u"STARTOFF",
      u"STOP",   u"STOPOFF", u"STORE",   u"TTS_BACKWARD", u"UNLINK",  u"UPLOAD",    u"XCHANGE"}},
    {ToInt16(MOX_TOKEN_TYPE::CON), {u"C_DIS", u"C_VEL", u"C_ORI", u"C_PTP", u"FALSE", u"TRUE"}},
    {ToInt16(MOX_TOKEN_TYPE::INST),
     {u"ANIN",    u"ANOUT",  u"BRAKE",  u"CIRC",    u"CIRC_REL", u"CONFIRM", u"CONTINUE",  u"DIGIN",
      u"DRIFT",   u"END",    u"ENDFCT", u"EXIT",    u"FOR",      u"IF",      u"INTERRUPT", u"LIN",
      u"LIN_REL", u"LOOP",   u"PTP",    u"PTP_REL", u"PULSE",    u"PUBLIC",  u"REPEAT",    u"RESUME",
      u"RETURN",  u"SWITCH", u"SYNACT", u"TRIGGER", u"WAIT",     u"WHILE",   u"CWRITE"}},
    {ToInt16(MOX_TOKEN_TYPE::OPR), {u"AND", u"B_AND", u"B_EXOR", u"B_NOT", u"B_OR", u"EXOR", u"NOT", u"OR"}},
    {ToInt16(MOX_TOKEN_TYPE::DTYP), {u"BOOL", u"CHAR", u"CHECFA", u"CHMOD", u"INT", u"REAL"}},
    {ToInt16(MOX_TOKEN_TYPE::STYP), {u"AXIS", u"E3AXIS", u"E6AXIS", u"E3POS", u"E6POS", u"FRAME", u"POS"}},
    {ToInt16(MOX_TOKEN_TYPE::PRM),
     {u"CA", u"CASE", u"DEFAULT", u"DELAY", u"DISTANCE", u"DO", u"ELSE", u"ENDFOR", u"ENDIF", u"ENDLOOP", u"ENDSWITCH",
      u"ENDWHILE", u"THEN", u"TO", u"UNTIL", u"WHEN", u"!"}},
    {ToInt16(MOX_TOKEN_TYPE::NYI),
     {u"CHANGE_ATT", u"CREATE", u"EXTFCTP", u"EXTP", u"FORMAT", u"LIST", u"MESSAGE", u"PASSWD", u"READ", u"SAVE",
      u"SET", u"SHOW_ATT", u"WRITE"}},
    {ToInt16(MOX_TOKEN_TYPE::DEF), {u"DEF", u"DEFDAT", u"DEFFCT"}},
    {ToInt16(MOX_TOKEN_TYPE::DEC),
     {u"CHANNEL", u"DECL", u"ENDDAT", u"ENUM", u"EXT", u"EXTFCT", u"IMPORT", u"SIGNAL", u"STRUC"}},
};

// AND, OR, NOT, EXOR and the B_ words also stand in kTokenGroups under OPR. The two tables
// therefore stay separate: "and" yields OPR as a token but LOG_OP as an operator.
const std::initializer_list<Group> kOperatorGroups = {
    {ToInt16(MOX_OP_TYPE::ARI_OP), {u"+", u"-", u"*", u"/"}},
    {ToInt16(MOX_OP_TYPE::LOG_OP), {u"NOT", u"AND", u"OR", u"EXOR"}},
    {ToInt16(MOX_OP_TYPE::CMP_OP), {u"==", u"<", u">", u"<=", u">=", u"<>"}},
    {ToInt16(MOX_OP_TYPE::BIN_OP), {u"B_NOT", u"B_AND", u"B_OR", u"B_EXOR"}},
    {ToInt16(MOX_OP_TYPE::GEO_OP), {u":"}},
};

std::size_t Fill(std::unordered_map<Text, std::int16_t>& table, std::initializer_list<Group> groups) {
  std::size_t longest = 0;
  for (const Group& group : groups) {
    for (const char16_t* word : group.words) {
      Text key(word);
      // The length has to be read before the key is moved into the table on the next step.
      longest = std::max(longest, key.size());
      // emplace keeps an existing entry, so a word listed twice would retain the type of its first
      // group.
      table.emplace(std::move(key), group.type);
    }
  }
  return longest;
}

}  // namespace

CMOXKey::CMOXKey() {
  longestToken_ = Fill(tokens_, kTokenGroups);
  longestOperator_ = Fill(operators_, kOperatorGroups);
}

// For "e6pos", 5 characters pass the limit of 12 set by TTS_BACKWARD, and the upper-cased E6POS is
// found under STYP. nType is written only on a hit.
bool CMOXKey::Lookup(const Table& table, std::size_t longestKey, TextView sz, std::int16_t& nType) noexcept {
  // Upper-casing maps each code point to one code point of the same plane,
  // so a longer text can never become one of the keys.
  if (sz.empty() || sz.size() > longestKey) return false;
  // Upper-casing builds a new text and may throw on allocation; in a noexcept function that would
  // end the process, so it counts as not found.
  try {
    const auto found = table.find(ToUpper(sz));
    if (found == table.end()) return false;
    nType = found->second;
    return true;
  } catch (...) {
    return false;
  }
}

bool CMOXKey::IsMOXOperator(const Variant& sz, std::int16_t& nType) const noexcept {
  // The conversion to text runs before Lookup is entered, outside its handler, so it needs its
  // own.
  try {
    return Lookup(operators_, longestOperator_, sz.ToText(), nType);
  } catch (...) {
    return false;
  }
}

bool CMOXKey::IsMOXToken(TextView sz, std::int16_t& nType) const noexcept {
  return Lookup(tokens_, longestToken_, sz, nType);
}

const CMOXKey& SharedMOXKey() {
  // Initialised once, on the first call, even when several threads arrive together.
  static const CMOXKey instance;
  return instance;
}

}  // namespace OrvaForm
