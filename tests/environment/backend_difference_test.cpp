// One table of registry and profile files with queries and their answers,
// asked through CApiRegModul of whichever back end is built: on Windows the
// registry (each file imported with the platform's "reg import" below a key
// of the test's own in the current user's hive) and the private profile
// functions, elsewhere the file store and the library's profile reader. Both
// must give the table's answers; where they cannot, the row names the
// answer of each and the reason.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "EnvironmentTestSupport.h"
#include "OrvaForm/CApiRegModul.h"
#include "OrvaForm/Error.h"
#include "platform/RegistryFile.h"
#include "platform/TextEncoding.h"

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#endif

namespace OrvaForm {
namespace {

using namespace std::string_literals;
using testing::ScratchDir;
using testing::WriteBytes;

#if defined(_WIN32)
// Lets ordinary code choose between the two back ends: Expected() reads it at run time, so the
// tables need no preprocessor branches.
constexpr bool kWindows = true;
#else
constexpr bool kWindows = false;
#endif

// The test's own key; "$ROOT" in the files below stands for it.
constexpr char kRootKey[] = "HKEY_CURRENT_USER\\Software\\OrvaFormCheck";
// The same key without its hive, the form the registry calls take beside HKEY_CURRENT_USER. It
// must name the same path as kRootKey and the KEY macro below, or the queries and the clean-up
// would look at another key than the import filled.
constexpr char kRootSubKey[] = "Software\\OrvaFormCheck";

// Which call of CApiRegModul a query makes: GetString, GetValue or GetDWord. One stored value can
// answer them differently: hex:01,02,03 gives no variant through GetValue, yet GetDWord returns
// 197121 for it.
enum class Ask { String, Value, DWord };

// One question and its expected answer. The answer is compared as literal text, so it has to be
// spelled just as Answer() builds it, quotes included. A row without `windows` and `why` claims
// the same answer on both back ends.
struct Query {
  Ask ask;
  const char16_t* key;  // below the current user's root
  const char16_t* field;
  const char* answer;             // as Answer() writes it
  const char* windows = nullptr;  // the platform's answer where it differs
  const char* why = nullptr;      // and the reason
};

// How a case's file is written: its text as it stands, or converted from
// UTF-8 to UTF-16 with a byte-order mark.
enum class Written { AsIs, Utf16LE, Utf16BE };

// One file and the questions put to it. The file is a std::string so that a row may hold NUL
// bytes, which needs the s suffix on its literal; without the suffix the text would end at the
// first NUL. "$ROOT" and `written` are applied later by WithRoot(), so the row itself stays in
// 8-bit text.
struct RegistryCase {
  const char* title;
  std::string file;
  std::vector<Query> queries;
  Written written = Written::AsIs;
};

// A text for an answer: NUL, line feed and carriage return written "\\0",
// "\\n" and "\\r".
std::string Shown(TextView text) {
  // Works on the UTF-8 bytes one by one. Bytes of multi-byte characters are 0x80 or above, so none
  // of them can be mistaken for NUL, line feed or carriage return. Backslashes are copied
  // unchanged, which is why D:\ROBOT appears in the answers as it stands.
  std::string out;
  for (char c : ToUtf8(text)) {
    if (c == '\0') out += "\\0";
    else if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else out += c;
  }
  return out;
}

// The answer of a query as one text: the result and what it gave back.
std::string Answer(const Query& q) {
  // Each query gets an object of its own, so nothing an earlier query left in the object can
  // influence the answer.
  CApiRegModul reg;
  std::int32_t root = kHKeyCurrentUser;
  Text key(q.key), field(q.field);
  switch (q.ask) {
    // The text is shown even when the call fails, so a row also checks that a failed call leaves
    // it empty. This separates a missing key, false "", from a missing value in an existing key,
    // true "".
    case Ask::String: {
      Text value;
      const bool ok = reg.GetString(root, key, field, value);
      return std::string(ok ? "true" : "false") + " \"" + Shown(value) + "\"";
    }
    // The prefix carries the kind of the variant: a text of digits and a number would otherwise
    // look alike. A failed call shows only "false", whatever the variant holds then.
    case Ask::Value: {
      Variant value;
      if (!reg.GetValue(root, key, field, value)) return "false";
      if (value.IsText()) return "text \"" + Shown(value.ToText()) + "\"";
      return "int " + std::to_string(value.ToInt32());
    }
    case Ask::DWord: {
      // The start value is one that no row expects. A call that reported success without storing a
      // number would show as "true -5" and fail the row.
      std::int32_t value = -5;
      if (!reg.GetDWord(root, key, field, value)) return "false";
      return "true " + std::to_string(value);
    }
  }
  // Reached only if `ask` holds none of the three values; no row expects this text.
  return "?";
}

// Fills in the key first and converts afterwards, because the search for "$ROOT" works on 8-bit
// text and would not find it in UTF-16.
std::string WithRoot(std::string text, Written written = Written::AsIs, const std::string& root = kRootKey) {
  // The 5 is the length of "$ROOT". The search goes on at the place of the replacement, not behind
  // it, so `root` must not contain "$ROOT" itself or the loop would never end.
  for (auto at = text.find("$ROOT"); at != std::string::npos; at = text.find("$ROOT", at)) text.replace(at, 5, root);
  // The bytes go out untouched and without a mark. Rows with bytes that are not UTF-8, such as the
  // Windows-1252 one, depend on this, since the conversion below starts from UTF-8.
  if (written == Written::AsIs) return text;
  const bool little = written == Written::Utf16LE;
  // The mark is put before the encoded text here, FF FE for little endian and FE FF for big
  // endian. The result of the encoder is dereferenced without a test, so a converted row must hold
  // text that can be encoded.
  return (little ? "\xFF\xFE" : "\xFE\xFF") +
         *platform::EncodeSettingsText(FromUtf8(text), little ? platform::SettingsEncoding::Utf16LittleEndian
                                                              : platform::SettingsEncoding::Utf16BigEndian);
}

// A macro and not a constant, because only neighbouring literals are joined by the compiler: KEY
// u"\\A" becomes one char16_t literal that a Query can point to. It has to spell the path of
// kRootSubKey.
#define KEY u"Software\\OrvaFormCheck"

// The numbers in the answers follow from the bytes. A dword is read as hexadecimal, with or
// without blanks before it: 00000014 is 20 and "  12" is 18. GetDWord takes raw bytes lowest
// first: 01,02,03 is 1 + 2*256 + 3*65536 = 197121, 01,02 is 513 and 01,04 is 1025. Five bytes do
// not fit and give false. GetString on data that is not text drops the last byte: dword 2a is
// stored as 2a 00 00 00 and shows as "*\0\0".
const std::vector<RegistryCase>& RegistryCases() {
  // The encoding of the file decides how hex(2) data is read. The bytes 25,41,25,00 are "%A%" in
  // an 8-bit file, but in a UTF-16 file they are the two units 4125 and 0025, a character beyond
  // the code page followed by "%". A value left open by a backslash swallows the next line, even a
  // key header, so the lines after that header still land in the key before it. A row expecting
  // false or empty text often proves this indirectly, by asking for the swallowed name.
  static const std::vector<RegistryCase> cases = {
      {"values of every kind, names without regard to case, the last of a name counts",
       "REGEDIT4\r\n\r\n[$ROOT\\A]\r\n\"Text\"=\"D:\\\\ROBOT\"\r\n\"Quote\"=\"say \\\"hi\\\"\"\r\n"
       "\"Number\"=dword:00000014\r\n\"Spaced\"=dword:  12\r\n@=\"default\"\r\n\"Dup\"=\"1\"\r\n\"DUP\"=\"2\"\r\n"
       "\"Raw\"=hex:01,02,\\\r\n  03\r\n\"Expand\"=hex(2):25,41,25,00\r\n\"Short\"=hex(4):01,02\r\n"
       "[$ROOT\\A]\r\n\"Later\"=\"in a second section\"\r\n[$ROOT\\Deep\\Er]\r\n",
       {
           {Ask::String, KEY u"\\A", u"text", "true \"D:\\ROBOT\""},
           {Ask::String, KEY u"\\a", u"Quote", "true \"say \"hi\"\""},
           {Ask::String, KEY u"\\A", u"", "true \"default\""},
           {Ask::String, KEY u"\\A", u"dup", "true \"2\""},
           {Ask::String, KEY u"\\A", u"Later", "true \"in a second section\""},
           {Ask::String, KEY u"\\A", u"Expand", "true \"%A%\""},
           {Ask::String, KEY u"\\A", u"Missing", "true \"\""},
           {Ask::String, KEY u"\\A\\", u"Text", "true \"D:\\ROBOT\""},
           {Ask::String, KEY u"\\\\A", u"Text", "true \"D:\\ROBOT\""},
           {Ask::String, KEY u"\\Deep", u"x", "true \"\""},  // exists through its sub-key
           {Ask::String, KEY u"\\Nowhere", u"x", "false \"\""},
           {Ask::Value, KEY u"\\A", u"Number", "int 20"},
           {Ask::Value, KEY u"\\A", u"Spaced", "int 18"},
           {Ask::Value, KEY u"\\A", u"Text", "text \"D:\\ROBOT\""},
           {Ask::Value, KEY u"\\A", u"Raw", "false"},
           {Ask::Value, KEY u"\\A", u"Expand", "false"},
           {Ask::Value, KEY u"\\A", u"Short", "false"},  // a 32-bit value of two bytes
           {Ask::Value, KEY u"\\A", u"Missing", "false"},
           {Ask::DWord, KEY u"\\A", u"Number", "true 20"},
           {Ask::DWord, KEY u"\\A", u"Raw", "true 197121"},
           {Ask::DWord, KEY u"\\A", u"Short", "true 513"},
           {Ask::DWord, KEY u"\\A", u"Text", "false"},
       }},
      {"a key path that begins with a backslash opens no key",
       "REGEDIT4\r\n[$ROOT\\A]\r\n\"Text\"=\"x\"\r\n",
       {
           {Ask::String, u"\\" KEY u"\\A", u"Text", "false \"\""},
           {Ask::DWord, u"\\" KEY u"\\A", u"Text", "false"},
       }},
      {"unreadable lines are passed over and the rest answers",
       "REGEDIT4\r\n\"Early\"=\"before any key\"\r\n[$ROOT\\Mix]\r\n\"Good1\"=\"1\"\r\n"
       "\"Bad1\"=dword:123456789\r\n\"Bad2\"=hex:01,zz\r\n\"Bad3\"=\"b\" tail\r\nplain words\r\n\"Bad4\" \"b\"\r\n"
       "\"Bad5\"=\"open\r\n\"Bad6\"=dword:\r\n\"Bad7\"=text\r\n\"Good2\"=dword:00000002\r\n"
       "[HKEY_NOWHERE\\A]\r\n\"Orphan1\"=\"x\"\r\n[$ROOT\\Unclosed\r\n\"Orphan2\"=\"x\"\r\n"
       "[HKEY_CURRENT_USER\\\\Software\\OrvaFormCheck\\Lead]\r\n\"Orphan3\"=\"x\"\r\n"
       "[$ROOT\\After]\r\n\"Good3\"=\"3\"\r\n",
       {
           {Ask::String, KEY u"\\Mix", u"Good1", "true \"1\""},
           {Ask::DWord, KEY u"\\Mix", u"Good2", "true 2"},
           {Ask::String, KEY u"\\After", u"Good3", "true \"3\""},
           {Ask::String, KEY u"\\Mix", u"Early", "true \"\""},
           {Ask::DWord, KEY u"\\Mix", u"Bad1", "false"},
           {Ask::Value, KEY u"\\Mix", u"Bad2", "false"},
           {Ask::Value, KEY u"\\Mix", u"Bad3", "false"},
           {Ask::Value, KEY u"\\Mix", u"Bad4", "false"},
           {Ask::Value, KEY u"\\Mix", u"Bad5", "false"},
           {Ask::Value, KEY u"\\Mix", u"Bad6", "false"},
           {Ask::Value, KEY u"\\Mix", u"Bad7", "false"},
           {Ask::Value, KEY u"\\Mix", u"Orphan1", "false"},
           {Ask::String, KEY u"\\Unclosed", u"Orphan2", "false \"\""},
           {Ask::Value, KEY u"\\Mix", u"Orphan2", "false"},
           {Ask::String, KEY u"\\Lead", u"Orphan3", "false \"\""},
       }},
      {"continued values skip blank lines and comments, and take in the next line",
       "REGEDIT4\r\n[$ROOT\\C]\r\n\"Commented\"=hex:01,02,\\\r\n; a comment\r\n  03\r\n"
       "\"Blank\"=hex:01,\\\r\n\r\n  04\r\n\"Open\"=hex:01,\\\r\n\"Taken\"=\"in\"\r\n\"After\"=\"ok\"\r\n",
       {
           {Ask::DWord, KEY u"\\C", u"Commented", "true 197121"},
           {Ask::DWord, KEY u"\\C", u"Blank", "true 1025"},
           {Ask::DWord, KEY u"\\C", u"Open", "false"},
           {Ask::Value, KEY u"\\C", u"Taken", "false"},
           {Ask::Value, KEY u"\\C", u"After", "text \"ok\""},
       }},
      {"removal lines act as on import",
       "REGEDIT4\r\n[$ROOT\\R]\r\n\"Keep\"=\"1\"\r\n\"Gone\"=\"2\"\r\n\"Gone\"=-\r\n[$ROOT\\R\\S\\T]\r\n"
       "\"x\"=\"3\"\r\n[-$ROOT\\R\\S]\r\n\"Dropped\"=\"4\"\r\n",
       {
           {Ask::String, KEY u"\\R", u"Keep", "true \"1\""},
           {Ask::Value, KEY u"\\R", u"Gone", "false"},
           {Ask::String, KEY u"\\R\\S", u"x", "false \"\""},
           {Ask::String, KEY u"\\R\\S\\T", u"x", "false \"\""},
       }},
      {"the version 5.00 header reads like REGEDIT4",
       "Windows Registry Editor Version 5.00\r\n\r\n[$ROOT\\V5]\r\n\"Text\"=\"five\"\r\n",
       {{Ask::String, KEY u"\\V5", u"Text", "true \"five\""}}},
      {"no header: nothing is read",
       "[$ROOT\\H]\r\n\"Text\"=\"x\"\r\n",
       {{Ask::String, KEY u"\\H", u"Text", "false \"\""}}},
      {"a header not on the first line: nothing is read",
       "\r\nREGEDIT4\r\n[$ROOT\\H]\r\n\"Text\"=\"x\"\r\n",
       {{Ask::String, KEY u"\\H", u"Text", "false \"\""}}},
      {"a header in other letters: nothing is read",
       "regedit4\r\n[$ROOT\\H]\r\n\"Text\"=\"x\"\r\n",
       {{Ask::String, KEY u"\\H", u"Text", "false \"\""}}},
      {"another header: nothing is read",
       "REGEDIT5\r\n[$ROOT\\H]\r\n\"Text\"=\"x\"\r\n",
       {{Ask::String, KEY u"\\H", u"Text", "false \"\""}}},
      {"a NUL byte",
       "REGEDIT4\r\n[$ROOT\\N]\r\n\"Before\"=\"b\"\r\n\"Nul\"=\"x\0y\"\r\n\"After\"=\"a\"\r\n"s,
       {
           {Ask::String, KEY u"\\N", u"Before", "true \"b\""},
           {Ask::Value, KEY u"\\N", u"Nul", "false"},
           {Ask::String, KEY u"\\N", u"After", "true \"\""},  // the import stops at a NUL byte
       }},
      {"the import's line rules",
       " \tREGEDIT4\r\n[$ROOT\\L]\r\n\"Note\"=\"v\" ;note\r\n\"Tight\"=\"v\";note\r\n\"Semi\"=\"a;b\"\r\n"
       "\"Num\"=dword:1234;5678\r\n\"NumSpaced\"=dword:1234 ;x\r\n\"Cont\"=hex:01,02,\\ ;c\r\n  03\r\n"
       "\"ContComment\"=hex:01,\\\r\n; c\r\n 02\r\n\"HexNote\"=hex:01,02 ;c\r\n\"Around\" = \"v\"\r\n"
       "\"Tabs\"\t=\t\"v\"\r\n\"DwSpace\"=dword: 12\r\n\"DwTab\"=dword:\t12\r\n\"HexSpace\"= hex: 01, 02\r\n"
       "@ = \"def\"\r\n  \"Indented\"=\"i\"\r\n\"NoComma\"=hex:01,02\\\r\n  03\r\n\"NoComma2\"=hex:01,02 \\\r\n 03\r\n"
       "\"SpacedComma\"=hex:01,02, \\\r\n 03\r\n\"EmptyFirst\"=hex:\\\r\n 01,02\r\n"
       "\"OnlySlash\"=hex:01,\\\r\n\\\r\n\"Next\"=\"n\"\r\n\"Nul\"=\"a\\0b\"\r\n\"Lf\"=\"a\\nb\"\r\n\"Cr\"=\"a\\rb\"\r\n"
       "\"Other\"=\"a\\qb\"\r\n\"Upper\"=DWORD:00000012\r\n\"UpperHex\"=HEX:01,02\r\n\"UpperExpand\"=HEX(2):41,00\r\n"
       "\"Gone\"=\"x\"\r\n\"Gone\"=- ;comment\r\n\"Gone2\"=\"x\"\r\n\"Gone2\"=-;c\r\n"
       "\"Open\"=hex:01,\\\r\n\"Taken\"=\"in\"\r\n\"After\"=\"a\"\r\n"
       "[$ROOT\\L]b]\r\n\"InOdd\"=\"o\"\r\n[$ROOT\\M]tail\r\n\"InM\"=\"m\"\r\n  [$ROOT\\N]\t;c\r\n\"InN\"=\"n\"\r\n",
       {
           {Ask::String, KEY u"\\L", u"Note", "true \"v\""},
           {Ask::String, KEY u"\\L", u"Tight", "true \"v\""},
           {Ask::String, KEY u"\\L", u"Semi", "true \"a;b\""},
           {Ask::DWord, KEY u"\\L", u"Num", "true 4660"},
           {Ask::DWord, KEY u"\\L", u"NumSpaced", "true 4660"},
           {Ask::DWord, KEY u"\\L", u"Cont", "true 197121"},
           {Ask::DWord, KEY u"\\L", u"ContComment", "true 513"},
           {Ask::DWord, KEY u"\\L", u"HexNote", "true 513"},
           {Ask::String, KEY u"\\L", u"Around", "true \"v\""},
           {Ask::String, KEY u"\\L", u"Tabs", "true \"v\""},
           {Ask::DWord, KEY u"\\L", u"DwSpace", "true 18"},
           {Ask::DWord, KEY u"\\L", u"DwTab", "true 18"},
           {Ask::DWord, KEY u"\\L", u"HexSpace", "true 513"},
           {Ask::String, KEY u"\\L", u"", "true \"def\""},
           {Ask::String, KEY u"\\L", u"Indented", "true \"i\""},
           {Ask::Value, KEY u"\\L", u"NoComma", "false"},
           {Ask::Value, KEY u"\\L", u"NoComma2", "false"},
           {Ask::DWord, KEY u"\\L", u"SpacedComma", "true 197121"},
           {Ask::DWord, KEY u"\\L", u"EmptyFirst", "true 513"},
           {Ask::Value, KEY u"\\L", u"OnlySlash", "false"},
           {Ask::String, KEY u"\\L", u"Next", "true \"n\""},
           {Ask::Value, KEY u"\\L", u"Nul", "false"},
           {Ask::String, KEY u"\\L", u"Lf", "true \"a\\nb\""},
           {Ask::String, KEY u"\\L", u"Cr", "true \"a\\rb\""},
           {Ask::String, KEY u"\\L", u"Other", "true \"aqb\""},
           {Ask::Value, KEY u"\\L", u"Upper", "false"},
           {Ask::Value, KEY u"\\L", u"UpperHex", "false"},
           {Ask::String, KEY u"\\L", u"UpperExpand", "true \"\""},
           {Ask::Value, KEY u"\\L", u"Gone", "false"},
           {Ask::Value, KEY u"\\L", u"Gone2", "false"},
           {Ask::Value, KEY u"\\L", u"Open", "false"},
           {Ask::Value, KEY u"\\L", u"Taken", "false"},  // taken in by the open value
           {Ask::String, KEY u"\\L", u"After", "true \"a\""},
           {Ask::String, KEY u"\\L]b", u"InOdd", "true \"o\""},
           {Ask::String, KEY u"\\M", u"InM", "true \"m\""},
           {Ask::String, KEY u"\\N", u"InN", "true \"n\""},
       }},
      {"a continued value takes in the key header after it",
       "REGEDIT4\r\n[$ROOT\\P]\r\n\"Open\"=hex:01,\\\r\n[$ROOT\\Q]\r\n\"Where\"=\"w\"\r\n",
       {
           {Ask::String, KEY u"\\Q", u"Where", "false \"\""},
           {Ask::String, KEY u"\\P", u"Where", "true \"w\""},
       }},
      {"header lines the import does not take",
       "REGEDIT4 \r\n[$ROOT\\H]\r\n\"Text\"=\"x\"\r\n",
       {{Ask::String, KEY u"\\H", u"Text", "false \"\""}}},
      {"a UTF-8 byte-order mark: nothing is read",
       "\xEF\xBB\xBFREGEDIT4\r\n[$ROOT\\H]\r\n\"Text\"=\"x\"\r\n",
       {{Ask::String, KEY u"\\H", u"Text", "false \"\""}}},
      {"a UTF-8 byte-order mark before version 5.00: nothing is read",
       "\xEF\xBB\xBFWindows Registry Editor Version 5.00\r\n[$ROOT\\H]\r\n\"Text\"=\"x\"\r\n",
       {{Ask::String, KEY u"\\H", u"Text", "false \"\""}}},
      {"UTF-16 without a byte-order mark: nothing is read",
       "W\0i\0n\0d\0o\0w\0s\0 \0R\0e\0g\0i\0s\0t\0r\0y\0 \0E\0d\0i\0t\0o\0r\0 \0V\0e\0r\0s\0i\0o\0n\0 \0"
       "5\0.\0\x30\0\x30\0\r\0\n\0[\0H\0K\0C\0U\0]\0\r\0\n\0"s,
       {{Ask::String, KEY, u"x", "false \"\""}}},
      {"UTF-16BE: nothing is read",
       "Windows Registry Editor Version 5.00\r\n[$ROOT\\H]\r\n\"Text\"=\"x\"\r\n",
       {{Ask::String, KEY u"\\H", u"Text", "false \"\""}},
       Written::Utf16BE},
      {"UTF-16LE with REGEDIT4: hex(2) data is UTF-16 too",
       "  REGEDIT4\n[$ROOT\\W]\n\"Text\"=\"v\"\n\"Expand\"=hex(2):25,00,41,00,25,00,00,00\n\"Eight\"=hex(2):25,41,25,00\n"
       "\"Raw\"=hex:01,\\\n  02\n",
       {
           {Ask::String, KEY u"\\W", u"Text", "true \"v\""},
           {Ask::String, KEY u"\\W", u"Expand", "true \"%A%\""},
           {Ask::String, KEY u"\\W", u"Eight", "true \"\xE4\x84\xA5%\"", "true \"?%\"",
            "the platform's ANSI calls give \"?\" for a character outside the code page; the file store keeps it"},
           {Ask::DWord, KEY u"\\W", u"Raw", "true 513"},
       },
       Written::Utf16LE},
      {"a UTF-16LE export of version 5.00",
       "Windows Registry Editor Version 5.00\r\n\r\n[$ROOT\\X]\r\n\"Text\"=\"v\xE2\x82\xAC\xC3\xBC\"\r\n"
       "\"Expand\"=hex(2):25,00,55,00,53,00,45,00,52,00,25,00,00,00\r\n"
       "\"Multi\"=hex(7):61,00,00,00,62,00,00,00,00,00\r\n\"MultiOpen\"=hex(7):61,00,00,00,62,00\r\n"
       "\"ExpandOdd\"=hex(2):41,00,42\r\n\"StringOpen\"=hex(1):41,00,42,00\r\n\"Binary\"=hex:80,81,82,9f,a0\r\n"
       "\"Short\"=hex(4):01,02,03\r\n\"Long\"=hex(4):01,02,03,04,05\r\n\"Num\"=dword:0000002a\r\n"
       "\"Gr\xC3\xBC\xC3\x9F"
       "e\"=\"g\"\r\n@=\"d\"\r\n",
       {
           {Ask::String, KEY u"\\X", u"Text", "true \"v\xE2\x82\xAC\xC3\xBC\""},
           {Ask::Value, KEY u"\\X", u"Text", "text \"v\xE2\x82\xAC\xC3\xBC\""},
           {Ask::String, KEY u"\\X", u"Expand", "true \"%USER%\""},
           {Ask::Value, KEY u"\\X", u"Expand", "false"},
           {Ask::String, KEY u"\\X", u"Multi", "true \"a\\0b\\0\""},
           {Ask::String, KEY u"\\X", u"MultiOpen", "true \"a\\0b\""},  // terminated
           {Ask::String, KEY u"\\X", u"ExpandOdd", "true \"A\""},      // the odd byte dropped
           {Ask::Value, KEY u"\\X", u"StringOpen", "text \"AB\""},
           {Ask::String, KEY u"\\X", u"Binary", "true \"\xE2\x82\xAC\xC2\x81\xE2\x80\x9A\xC5\xB8\""},
           {Ask::String, KEY u"\\X", u"Short", "true \"\x01\x02\""},
           {Ask::DWord, KEY u"\\X", u"Short", "true 197121"},
           {Ask::Value, KEY u"\\X", u"Short", "false"},
           {Ask::DWord, KEY u"\\X", u"Long", "false"},
           {Ask::String, KEY u"\\X", u"Num", "true \"*\\0\\0\""},
           {Ask::Value, KEY u"\\X", u"Num", "int 42"},
           {Ask::String, KEY u"\\X", u"Gr\u00FC\u00DFe", "true \"g\""},
           {Ask::String, KEY u"\\X", u"", "true \"d\""},
       },
       Written::Utf16LE},
      {"version 5.00 in 8-bit text: hex(2) data is 8-bit text",
       "Windows Registry Editor Version 5.00\r\n[$ROOT\\E]\r\n\"Expand\"=hex(2):25,00,41,00,00,00\r\n",
       {{Ask::String, KEY u"\\E", u"Expand", "true \"%\\0A\\0\\0\""}}},
      {"REGEDIT4 that is not UTF-8 is Windows-1252",
       "REGEDIT4\r\n[$ROOT\\C]\r\n\"Text\"=\"Gr\xFC\xDF"
       "e \x80\"\r\n\"Gr\xFC\xDF"
       "e\"=\"n\"\r\n",
       {
           {Ask::String, KEY u"\\C", u"Text",
            "true \"Gr\xC3\xBC\xC3\x9F"
            "e \xE2\x82\xAC\""},
           {Ask::String, KEY u"\\C", u"Gr\u00FC\u00DFe", "true \"n\""},
       }},
      {"text beyond ASCII",
       "REGEDIT4\r\n[$ROOT\\U]\r\n\"Text\"=\"Gr\xC3\xBC\xC3\x9F"
       "e\"\r\n",
       {
           {Ask::String, KEY u"\\U", u"Text",
            "true \"Gr\xC3\xBC\xC3\x9F"
            "e\"",
            "true \"Gr\xC3\x83\xC2\xBC\xC3\x83\xC5\xB8"
            "e\"",
            "the file store reads REGEDIT4 files as UTF-8, the platform's import in the code page (1252 here)"},
       }},
  };
  // The table is built on the first call and lives until the program ends, so callers may keep
  // references to its rows.
  return cases;
}

// One question to a profile file. `def` stands last, so a row that sets it must write out the two
// null pointers for `windows` and `why` before it.
struct ProfileCase {
  const char* title;
  std::string file;
  const char16_t* section;
  const char16_t* key;
  // Compared with only as many characters as the call says it copied, not with the whole buffer.
  const char* answer;  // the characters copied, in UTF-8
  const char* windows = nullptr;
  const char* why = nullptr;
  // A text that occurs in none of the files, so seeing it as the answer proves that nothing was
  // found and the default was handed back.
  const char16_t* def = u"<default>";
};

// Holds two Office lines ahead of the closed [Version] header, one of them below "[Version"
// without its bracket. The rows show that the unclosed header starts nothing: section "" answers
// with the first line, and Version answers "true". The blanks around the quotes of Serial fall
// away together with the quotes, while those inside stay, giving "  quoted  ". Being a plain char
// array, it must not contain NUL bytes, as its conversion to std::string stops there.
const char kMixedProfile[] =
    "Office=before any section\r\n[Version\r\nOffice=below an unclosed header\r\n[Version]\r\n"
    "words without equals\r\n=a value without a key\r\nOffice=true\r\nSerial=  \"  quoted  \"  \r\n"
    "Comment=a ;not a comment\r\n[Other]x\r\nK=1\r\n [ Spaced ] \r\nK=2\r\n";

// The last "]" of a line closes the name. "[a]b]" is the section a]b, "[c]d" is c with the d
// ignored, and "[e ] f ]" is "e ] f" with the outer blank trimmed.
const char kOddSections[] = "[a]b]\r\nK=1\r\n[c]d\r\nK=2\r\n[e ] f ]\r\nK=3\r\n";

// Unlike the registry import, which gives up at a NUL byte, a profile value merely ends there: Nul
// answers "a" and the line after it is still found.
const std::vector<ProfileCase>& ProfileCases() {
  // The rows with a default of their own pin down how it is trimmed: blanks at its end go, "x  "
  // giving "x", but tabs stay and so do leading blanks, and a default of blanks only keeps one. In
  // the last row the platform reads each UTF-8 byte as a character: C3 BC, one letter in UTF-8,
  // becomes the two characters C3 and BC of code page 1252, which the expected text holds encoded
  // as four bytes.
  static const std::vector<ProfileCase> cases = {
      {"unreadable lines are passed over", kMixedProfile, u"Version", u"Office", "true"},
      {"quotes and blanks", kMixedProfile, u"version", u"SERIAL", "  quoted  "},
      {"a comment only on its own line", kMixedProfile, u"Version", u"Comment", "a ;not a comment"},
      {"a line without \"=\"", kMixedProfile, u"Version", u"words without equals", "<default>"},
      {"text behind \"]\"", kMixedProfile, u"Other", u"K", "1"},
      {"a header with blanks", kMixedProfile, u"Spaced", u"K", "2"},
      {"a \"[\" without \"]\" opens no section", kMixedProfile, u"[Version", u"Office", "<default>"},
      {"a key before the first section", kMixedProfile, u"", u"Office", "before any section"},
      {"a key without a name", kMixedProfile, u"Version", u"", "a value without a key"},
      {"a NUL byte", "[A]\r\nNul=a\0b\r\nAfter=yes\r\n"s, u"A", u"Nul", "a"},
      {"a section name runs to the last \"]\"", kOddSections, u"a]b", u"K", "1"},
      {"no section of the name before the first \"]\"", kOddSections, u"a", u"K", "<default>"},
      {"text after the last \"]\" is not read", kOddSections, u"c", u"K", "2"},
      {"blanks inside the brackets", kOddSections, u"e ] f", u"K", "3"},
      {"a default with trailing tabs", kOddSections, u"a]b", u"Missing", "x\t\t", nullptr, nullptr, u"x\t\t"},
      {"an all-blank default keeps one blank", kOddSections, u"a]b", u"Missing", " ", nullptr, nullptr, u"   "},
      {"trailing blanks of a default", kOddSections, u"a]b", u"Missing", "x", nullptr, nullptr, u"x  "},
      {"leading blanks of a default", kOddSections, u"a]b", u"Missing", "  x", nullptr, nullptr, u"  x"},
      {"a blank before a tab at the end", kOddSections, u"Nowhere", u"K", "y \t", nullptr, nullptr, u"y \t"},
      {"the line after a NUL byte", "[A]\r\nNul=a\0b\r\nAfter=yes\r\n"s, u"A", u"After", "yes"},
      {"Windows-1252",
       "[A]\r\nK=Gr\xFC\xDF"
       "e\r\n",
       u"A", u"K",
       "Gr\xC3\xBC\xC3\x9F"
       "e"},
      {"UTF-8 with a byte-order mark",
       "\xEF\xBB\xBF[A]\r\nK=Gr\xC3\xBC\xC3\x9F"
       "e\r\n",
       u"A", u"K",
       "Gr\xC3\xBC\xC3\x9F"
       "e"},
      {"UTF-16LE", "\xFF\xFE[\0A\0]\0\r\0\n\0K\0=\0G\0r\0\xFC\0\xDF\0e\0\r\0\n\0"s, u"A", u"K",
       "Gr\xC3\xBC\xC3\x9F"
       "e"},
      {"UTF-16BE", "\xFE\xFF\0[\0A\0]\0\r\0\n\0K\0=\0G\0r\0\xFC\0\xDF\0e\0\r\0\n"s, u"A", u"K",
       "Gr\xC3\xBC\xC3\x9F"
       "e"},
      {"UTF-8 without a byte-order mark",
       "[A]\r\nK=Gr\xC3\xBC\xC3\x9F"
       "e\r\n",
       u"A", u"K",
       "Gr\xC3\xBC\xC3\x9F"
       "e",
       "Gr\xC3\x83\xC2\xBC\xC3\x83\xC5\xB8"
       "e",
       "the reader takes valid UTF-8 as UTF-8; the platform reads a file without a byte-order mark in the code "
       "page (1252 here)"},
  };
  return cases;
}

#undef KEY

// The expected answer on the back end that is built.
const char* Expected(const char* answer, const char* windows) { return kWindows && windows ? windows : answer; }

#if defined(_WIN32)

// The test's key and everything below it removed, before and after.
class ImportedRegistry {
 public:
  // Makes the registry hold the content of `bytes` for as long as the object lives. `subKey` has
  // to be the key that the file's sections lie below, without the hive, since it is all that gets
  // removed.
  ImportedRegistry(const ScratchDir& dir, const std::string& bytes, std::string subKey = kRootSubKey)
      : subKey_(std::move(subKey)) {
    // An import adds to what is already there, so values left by a run that was broken off would
    // answer queries of this one. The result is ignored because the key normally does not exist at
    // this point.
    RegDeleteTreeA(HKEY_CURRENT_USER, subKey_.c_str());
    const auto file = dir / "import.reg";
    // The file has to be on disk before the command below reads it.
    WriteBytes(file, bytes);
    // The quotes keep a path with blanks together as one argument, and the redirection keeps the
    // command's messages out of the test's output.
    const std::string command = "reg import \"" + file.string() + "\" >NUL 2>&1";
    (void)std::system(command.c_str());  // fails for files it reads nothing of
  }
  // Runs at the end of each case, so that the next file starts from an empty key and nothing stays
  // in the user's hive.
  ~ImportedRegistry() { RegDeleteTreeA(HKEY_CURRENT_USER, subKey_.c_str()); }
  // A copy would remove the key in its own destructor while the first object is still being
  // queried.
  ImportedRegistry(const ImportedRegistry&) = delete;
  ImportedRegistry& operator=(const ImportedRegistry&) = delete;

 private:
  // Kept for the destructor, which must remove the same key that the constructor cleared.
  std::string subKey_;
};

// The answers beyond ASCII hold for the code page 1252 only.
bool AnswersBeyondAsciiHold() { return GetACP() == 1252; }

#else

// The counterpart for the file store. Nothing is imported: the setting kRegistryFileSetting is
// pointed at the written file, and CApiRegModul finds its answers there. The constructor takes the
// same first two arguments as the Windows class, so the table's test compiles unchanged with
// either.
class ImportedRegistry {
 public:
  ImportedRegistry(const ScratchDir& dir, const std::string& bytes)
      : file_(dir / "store.reg"), setting_(kRegistryFileSetting, file_.string()) {
    // The setting already names the file before it exists. That is enough, because queries are
    // made only after the constructor has finished.
    WriteBytes(file_, bytes);
  }

 private:
  // Must stay declared before `setting_`: members are initialised in the order of their
  // declaration, and `setting_` takes its value from this path.
  std::filesystem::path file_;
  testing::ScopedSetting setting_;
};

// The file store does not depend on the code page of the machine, so the rows beyond ASCII run
// everywhere here.
bool AnswersBeyondAsciiHold() { return true; }

#endif

// Tells whether a case can be judged under any code page. NUL bytes count as ASCII and an empty
// text gives true.
bool IsAscii(const std::string& text) {
  // The cast matters where char is signed: the byte FC would be -4 there, and so pass as smaller
  // than 0x80.
  for (char c : text)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

// Each case gets a directory and an import of its own, both gone before the next begins. EXPECT
// rather than ASSERT lets one run report every row that differs.
TEST(BackEndDifference, RegistryFilesAnswerTheTable) {
  for (const RegistryCase& c : RegistryCases()) {
    SCOPED_TRACE(c.title);
    // Judged on the row's 8-bit text before conversion, so a UTF-16 row written in plain ASCII is
    // run under every code page. A row that cannot be judged is left out without a message.
    if (!IsAscii(c.file) && !AnswersBeyondAsciiHold()) continue;
    ScratchDir dir;
    // Declared after `dir`, hence destroyed before it: the import or the setting is undone while
    // the file's directory still exists.
    ImportedRegistry imported(dir, WithRoot(c.file, c.written));
    for (const Query& q : c.queries) {
      // Adds the key, the field and the reason for differing answers, if there is one, to a
      // failure message; the title of the case comes from the outer trace.
      SCOPED_TRACE(ToUtf8(q.key) + " / " + ToUtf8(q.field) + (q.why ? std::string(" (") + q.why + ")" : ""));
      EXPECT_EQ(Answer(q), Expected(q.answer, q.windows));
    }
  }
}

// The same scheme for profile files. No import is needed, since the call is given the path of the
// file, and so one piece of code serves both back ends.
TEST(BackEndDifference, ProfileFilesAnswerTheTable) {
  // Goes up only for cases that are run, so the numbers in the file names need not match positions
  // in the table.
  int n = 0;
  for (const ProfileCase& c : ProfileCases()) {
    SCOPED_TRACE(std::string(c.title) + (c.why ? std::string(" (") + c.why + ")" : ""));
    if (!IsAscii(c.file) && !AnswersBeyondAsciiHold()) continue;
    ScratchDir dir;
    // A file of its own for each case: the platform may keep a file it read.
    const auto path = dir / ("case" + std::to_string(++n) + ".ini");
    WriteBytes(path, c.file);
    Text buffer;
    // 255 is the room offered for the answer, far more than any row needs, so no answer here is
    // cut. `count` is the number of characters copied.
    const std::int32_t count = SharedApiRegModul()->GetProfileString(c.section, c.key, c.def, buffer, 255,
                                                                     FromUtf8(path.string()));
    // A negative count is raised to 0 first, because converted to std::size_t it would become a
    // huge number and substr() would return the whole buffer. A count beyond the end is cut by
    // substr() itself.
    EXPECT_EQ(ToUtf8(buffer.substr(0, static_cast<std::size_t>(std::max(count, 0)))), Expected(c.answer, c.windows));
  }
}

#if defined(_WIN32)

// The values below the test's key as the platform holds them: type and
// bytes, through the UTF-16 calls.
bool QueryWide(const platform::RegistryFile::ListedValue& v, DWORD& type, std::string& bytes) {
  HKEY key = nullptr;
  // The casts rely on wchar_t being 16 bits wide on Windows, like char16_t. v.key is taken as a
  // path below the current user's hive. On failure no handle was opened, so returning here leaves
  // nothing to close.
  if (RegOpenKeyExW(HKEY_CURRENT_USER, reinterpret_cast<const wchar_t*>(v.key.c_str()), 0, KEY_QUERY_VALUE, &key) !=
      ERROR_SUCCESS)
    return false;
  // An empty name asks for the default value of the key, the one written as "@" in a file.
  const auto* name = reinterpret_cast<const wchar_t*>(v.name.c_str());
  DWORD size = 0;
  // The first call passes no buffer and only learns the type and the size in bytes; the second,
  // below, fetches the data into a buffer of that size.
  bool ok = RegQueryValueExW(key, name, nullptr, &type, nullptr, &size) == ERROR_SUCCESS;
  bytes.assign(size, '\0');
  // A value without data is a valid answer: the second call is skipped and `ok` stays true with
  // `bytes` empty.
  if (ok && size > 0)
    ok = RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(bytes.data()), &size) == ERROR_SUCCESS;
  RegCloseKey(key);
  return ok;
}

// Goes round in a circle: a file is imported, the platform exports the key again, and the parser's
// reading of that export is compared with what the registry holds. RegistryFile is used directly
// here, because CApiRegModul does not show the type and bytes of a value. The UTF-16 calls do not
// depend on the code page, so no check of it is needed.
TEST(BackEndDifference, ThePlatformsOwnUtf16ExportReadsBackValueForValue) {
  std::string binary = "\"Binary\"=hex:";
  // Builds 120 bytes, "0f,7f,ef,5f" and so on: for b = 3, 3*7 % 16 = 5 gives "5f". That is some
  // 360 characters, long enough for the export to break the value over several lines, so that
  // reading continued lines is tested as the platform writes them.
  for (int b = 0; b < 120; ++b) binary += (b ? "," : "") + std::string(1, "0123456789abcdef"[b * 7 % 16]) + "f";
  // The values are picked for what an export must escape or spell out: a backslash right before
  // the closing quote, quotes and a semicolon inside a text, an empty text, a number with its
  // highest bit set, and a name with quotes and an equals sign in it.
  const std::string file =
      "Windows Registry Editor Version 5.00\r\n\r\n[$ROOT\\Export]\r\n@=\"default\"\r\n"
      "\"Text\"=\"Gr\xC3\xBC\xC3\x9F"
      "e \xE2\x82\xAC \xE4\x84\xA5\"\r\n\"Path\"=\"D:\\\\ROBOT\\\\\"\r\n"
      "\"Quote\"=\"say \\\"hi\\\"; now\"\r\n\"Empty\"=\"\"\r\n\"Number\"=dword:8000002a\r\n"
      "\"Expand\"=hex(2):25,00,54,00,45,00,4d,00,50,00,25,00,5c,00,78,00,00,00\r\n"
      "\"Multi\"=hex(7):61,00,00,00,fc,00,62,00,00,00,00,00\r\n\"Quad\"=hex(b):01,02,03,04,05,06,07,08\r\n" +
      binary + "\r\n\"Name = \\\"odd\\\"\"=\"n\"\r\n[$ROOT\\Export\\Sub Key]\r\n\"Deep\"=dword:00000001\r\n";
  // A key of its own: the table's test may run at the same time.
  const std::string subKey = "Software\\OrvaFormExportCheck";
  ScratchDir dir;
  // The key is given twice, with the hive for the text of the file and without it for the
  // clean-up; both must mean the same key.
  ImportedRegistry imported(dir, WithRoot(file, Written::Utf16LE, "HKEY_CURRENT_USER\\" + subKey), subKey);
  const auto exported = dir / "export.reg";
  // /y answers the question about overwriting in advance; without it the command could wait for
  // input that never comes.
  const std::string command = "reg export HKEY_CURRENT_USER\\" + subKey + " \"" + exported.string() + "\" /y >NUL 2>&1";
  // Unlike the import, the export must succeed, and the test stops here if it does not, as there
  // would be nothing to read.
  ASSERT_EQ(std::system(command.c_str()), 0);
  const std::string bytes = testing::ReadBytes(exported);
  ASSERT_TRUE(bytes.starts_with("\xFF\xFE")) << "the platform's export is UTF-16LE with a byte-order mark";

  const auto store = platform::RegistryFile::Parse(bytes);
  EXPECT_EQ(store.Encoding(), platform::RegistryEncoding::kUtf16LittleEndian);
  // The parser steps over lines it cannot read and lists them. In a file the platform wrote itself
  // there must be none, so each one counts as a failure, reported with its number and reason.
  for (const auto& line : store.PassedOver()) ADD_FAILURE() << "line " << line.number << ": " << line.reason;
  const auto values = store.Values();
  // Eleven values lie in Export, the default among them, and one in its sub-key. Without this
  // count a value the parser lost would go unnoticed, since the loop visits only what was found.
  EXPECT_EQ(values.size(), 12u);
  for (const auto& v : values) {
    SCOPED_TRACE(ToUtf8(v.key) + " / " + ToUtf8(v.name));
    DWORD type = 0;
    std::string wide;
    // Ends the test if the platform does not know the value, because `type` and `wide` would then
    // have nothing to say.
    ASSERT_TRUE(QueryWide(v, type, wide));
    EXPECT_EQ(v.value->type, type);
    // The three text types are held by the parser as decoded text without the final NUL, whereas
    // the registry hands back bytes that include it.
    if (type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ) {
      Text text = platform::FromUtf16LittleEndian(wide);
      // Takes off one NUL only. Multi is stored as a, NUL, ü, b, NUL, NUL and must compare as a,
      // NUL, ü, b, NUL; removing every NUL at the end would hide a wrong number of them.
      if (!text.empty() && text.back() == u'\0') text.pop_back();
      EXPECT_EQ(Shown(v.value->text), Shown(text));
    } else {
      // Other kinds are compared byte for byte in stored order, so Number, 8000002a, is 2a 00 00
      // 80 on both sides.
      EXPECT_EQ(v.value->bytes, wide);
    }
  }
}

#endif

}  // namespace
}  // namespace OrvaForm
