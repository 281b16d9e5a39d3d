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
#include <vector>

#include "EnvironmentTestSupport.h"
#include "OrvaForm/CApiRegModul.h"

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
// Expected() tests this in ordinary code to pick the answer column, so one table serves both
// platforms without an #if in its rows.
constexpr bool kWindows = true;
#else
constexpr bool kWindows = false;
#endif

// The test's own key; "$ROOT" in the files below stands for it.
constexpr char kRootKey[] = "HKEY_CURRENT_USER\\Software\\OrvaFormCheck";
// The same key as kRootKey without the hive, because RegDeleteTreeA takes the hive as a handle.
// kRootKey, this and the KEY macro must name one key: if they drift apart, queries ask a key the
// import did not write, or the clean-up misses the one it did.
constexpr char kRootSubKey[] = "Software\\OrvaFormCheck";

// Selects the CApiRegModul getter that Answer() calls. One stored value can answer differently to
// each: the three bytes of "Raw" give false to Value but 197121 to DWord.
enum class Ask { String, Value, DWord };

// One question to an imported file. Rows may leave out the last two fields; windows then stays
// null and Expected() uses answer on both platforms.
struct Query {
  Ask ask;
  const char16_t* key;  // below the current user's root
  const char16_t* field;
  // The text must match Answer() to the character: for example true "2" for String, int 20 or text
  // "ok" for Value, true 20 for DWord, and false where Value or DWord gets nothing.
  const char* answer;                // as Answer() writes it
  const char* windows = nullptr;     // the platform's answer where it differs
  const char* why = nullptr;         // and the reason
};

// A file and the queries put to it. The file is imported once and all its queries run against that
// one import.
struct RegistryCase {
  const char* title;
  // A std::string and not a char pointer, since one row holds a NUL byte; that row's literal needs
  // its s suffix, or the text would end at the NUL.
  std::string file;
  std::vector<Query> queries;
};

// The answer of a query as one text: the result and what it gave back.
std::string Answer(const Query& q) {
  // A new module object for each query, so an answer does not depend on state an earlier query
  // left in the object.
  CApiRegModul reg;
  std::int32_t root = kHKeyCurrentUser;
  Text key(q.key), field(q.field);
  switch (q.ask) {
    // The value is printed on failure too. That lets rows tell a missing value in an existing key
    // (true "") from a key that does not exist (false "").
    case Ask::String: {
      Text value;
      const bool ok = reg.GetString(root, key, field, value);
      return std::string(ok ? "true" : "false") + " \"" + ToUtf8(value) + "\"";
    }
    // The prefix keeps the stored kind visible: a number 20 gives int 20, while the characters 20
    // would give text "20".
    case Ask::Value: {
      Variant value;
      if (!reg.GetValue(root, key, field, value)) return "false";
      if (value.IsText()) return "text \"" + ToUtf8(value.ToText()) + "\"";
      return "int " + std::to_string(value.ToInt32());
    }
    case Ask::DWord: {
      // A start value that no row expects: a getter that reports success without writing its
      // result shows up as "true -5".
      std::int32_t value = -5;
      if (!reg.GetDWord(root, key, field, value)) return "false";
      return "true " + std::to_string(value);
    }
  }
  // Reached only when ask holds none of the three enumerators; no row expects this text, so such a
  // query fails its comparison.
  return "?";
}

// Puts the full key path in place of each "$ROOT", so "[$ROOT\A]" becomes
// "[HKEY_CURRENT_USER\Software\OrvaFormCheck\A]". The backslashes stay single because key lines,
// unlike quoted values, are not escaped.
std::string WithRoot(std::string text) {
  // The search resumes at the start of the text just put in, so the loop ends only because
  // kRootKey does not itself contain "$ROOT". The 5 below is the length of that marker.
  for (auto at = text.find("$ROOT"); at != std::string::npos; at = text.find("$ROOT", at))
    text.replace(at, 5, kRootKey);
  return text;
}

// A macro rather than a constant, because the rows join it to neighbouring literals, as in KEY
// u"\\A", which only literals allow. It is undefined again after the tables.
#define KEY u"Software\\OrvaFormCheck"

// The registry rows. Numbers after dword: are hexadecimal, so 00000014 answers 20 and 12 answers
// 18. Raw bytes read as a number with the lowest byte first: 01,02,03 is 1 + 2*256 + 3*65536 =
// 197121, 01,02 is 513 and 01,04 is 1025. In the row on continued values, "Open" ends in a
// backslash and so takes in the "Taken" line, which leaves neither name with a value.
const std::vector<RegistryCase>& RegistryCases() {
  // Built on the first call and handed out by reference, so the pointers and strings in the rows
  // stay valid for the whole run. A row that expects "false" for a bad line sits beside rows for
  // good lines around it, which shows that reading went on.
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
      {"no header: nothing is read", "[$ROOT\\H]\r\n\"Text\"=\"x\"\r\n",
       {{Ask::String, KEY u"\\H", u"Text", "false \"\""}}},
      {"a header not on the first line: nothing is read", "\r\nREGEDIT4\r\n[$ROOT\\H]\r\n\"Text\"=\"x\"\r\n",
       {{Ask::String, KEY u"\\H", u"Text", "false \"\""}}},
      {"a header in other letters: nothing is read", "regedit4\r\n[$ROOT\\H]\r\n\"Text\"=\"x\"\r\n",
       {{Ask::String, KEY u"\\H", u"Text", "false \"\""}}},
      {"another header: nothing is read", "REGEDIT5\r\n[$ROOT\\H]\r\n\"Text\"=\"x\"\r\n",
       {{Ask::String, KEY u"\\H", u"Text", "false \"\""}}},
      {"a NUL byte",
       "REGEDIT4\r\n[$ROOT\\N]\r\n\"Before\"=\"b\"\r\n\"Nul\"=\"x\0y\"\r\n\"After\"=\"a\"\r\n"s,
       {
           {Ask::String, KEY u"\\N", u"Before", "true \"b\""},
           {Ask::Value, KEY u"\\N", u"Nul", "false"},
           {Ask::String, KEY u"\\N", u"After", "true \"a\"", "true \"\"",
            "the platform's import stops reading at a NUL byte; the file store passes over only its line"},
       }},
      {"text beyond ASCII",
       "REGEDIT4\r\n[$ROOT\\U]\r\n\"Text\"=\"Gr\xC3\xBC\xC3\x9F" "e\"\r\n",
       {
           {Ask::String, KEY u"\\U", u"Text", "true \"Gr\xC3\xBC\xC3\x9F" "e\"",
            "true \"Gr\xC3\x83\xC2\xBC\xC3\x83\xC5\xB8" "e\"",
            "the file store reads REGEDIT4 files as UTF-8, the platform's import in the code page (1252 here)"},
       }},
  };
  return cases;
}

// One file with one lookup. The test passes "<default>" as the fallback, a text that no file here
// contains, so this answer means that the lookup found nothing.
struct ProfileCase {
  const char* title;
  std::string file;
  const char16_t* section;
  const char16_t* key;
  const char* answer;  // the characters copied, in UTF-8
  const char* windows = nullptr;
  const char* why = nullptr;
};

// Shared by several rows, with decoys under repeated names. Office stands before any section,
// below an unclosed header and in [Version]; only the last may give "true" for Version. Serial
// loses its outer blanks and one pair of quotes but keeps the blanks inside. K is 1 below
// "[Other]x" and 2 below the header with blanks, so the answer shows which section was opened.
const char kMixedProfile[] =
    "Office=before any section\r\n[Version\r\nOffice=below an unclosed header\r\n[Version]\r\n"
    "words without equals\r\n=a value without a key\r\nOffice=true\r\nSerial=  \"  quoted  \"  \r\n"
    "Comment=a ;not a comment\r\n[Other]x\r\nK=1\r\n [ Spaced ] \r\nK=2\r\n";

// The profile rows. Literals are split before a plain "e", as in "\xDF" "e", because a hex escape
// would otherwise swallow that letter as another digit. The s suffix keeps the NUL bytes of the
// UTF-16 files. Where the platform reads UTF-8 in code page 1252, each byte becomes a character:
// C3 BC turns into two characters, which are C3 83 C2 BC when written as UTF-8 again.
const std::vector<ProfileCase>& ProfileCases() {
  static const std::vector<ProfileCase> cases = {
      {"unreadable lines are passed over", kMixedProfile, u"Version", u"Office", "true"},
      {"quotes and blanks", kMixedProfile, u"version", u"SERIAL", "  quoted  "},
      {"a comment only on its own line", kMixedProfile, u"Version", u"Comment", "a ;not a comment"},
      {"a line without \"=\"", kMixedProfile, u"Version", u"words without equals", "<default>"},
      {"text behind \"]\"", kMixedProfile, u"Other", u"K", "1"},
      {"a header with blanks", kMixedProfile, u"Spaced", u"K", "2"},
      {"a \"[\" without \"]\" opens no section", kMixedProfile, u"[Version", u"Office", "<default>"},
      {"a key before the first section", kMixedProfile, u"", u"Office", "<default>", "before any section",
       "the platform keeps keys before the first section in a section without a name; the reader passes them over"},
      {"a key without a name", kMixedProfile, u"Version", u"", "<default>", "a value without a key",
       "the platform finds an empty key name; the reader passes such a line over"},
      {"a NUL byte", "[A]\r\nNul=a\0b\r\nAfter=yes\r\n"s, u"A", u"Nul", "<default>", "a",
       "the platform cuts the value at the NUL byte; the reader passes over the line"},
      {"the line after a NUL byte", "[A]\r\nNul=a\0b\r\nAfter=yes\r\n"s, u"A", u"After", "yes"},
      {"Windows-1252", "[A]\r\nK=Gr\xFC\xDF" "e\r\n", u"A", u"K", "Gr\xC3\xBC\xC3\x9F" "e"},
      {"UTF-8 with a byte-order mark", "\xEF\xBB\xBF[A]\r\nK=Gr\xC3\xBC\xC3\x9F" "e\r\n", u"A", u"K",
       "Gr\xC3\xBC\xC3\x9F" "e"},
      {"UTF-16LE", "\xFF\xFE[\0A\0]\0\r\0\n\0K\0=\0G\0r\0\xFC\0\xDF\0e\0\r\0\n\0"s, u"A", u"K",
       "Gr\xC3\xBC\xC3\x9F" "e"},
      {"UTF-16BE", "\xFE\xFF\0[\0A\0]\0\r\0\n\0K\0=\0G\0r\0\xFC\0\xDF\0e\0\r\0\n"s, u"A", u"K",
       "Gr\xC3\xBC\xC3\x9F" "e"},
      {"UTF-8 without a byte-order mark", "[A]\r\nK=Gr\xC3\xBC\xC3\x9F" "e\r\n", u"A", u"K",
       "Gr\xC3\xBC\xC3\x9F" "e", "Gr\xC3\x83\xC2\xBC\xC3\x83\xC5\xB8" "e",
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
  // Deletes the key first, so that values left by an interrupted run cannot answer, then writes
  // the file and has the platform import it. The exit status is dropped because some rows hold
  // files that the import must refuse; the queries decide the outcome.
  ImportedRegistry(const ScratchDir& dir, const std::string& bytes) {
    RegDeleteTreeA(HKEY_CURRENT_USER, kRootSubKey);
    const auto file = dir / "import.reg";
    WriteBytes(file, bytes);
    // The path is quoted because the temporary directory may contain blanks, and both output
    // streams go to NUL to keep the test log readable.
    const std::string command = "reg import \"" + file.string() + "\" >NUL 2>&1";
    (void)std::system(command.c_str());  // fails for files it reads nothing of
  }
  // Leaves no key behind for the next case, whose "false" answers count on absent keys.
  ~ImportedRegistry() { RegDeleteTreeA(HKEY_CURRENT_USER, kRootSubKey); }
  // A copy would delete the shared key in its destructor while the other object still needs it.
  ImportedRegistry(const ImportedRegistry&) = delete;
  ImportedRegistry& operator=(const ImportedRegistry&) = delete;
};

// The answers beyond ASCII hold for the code page 1252 only.
bool AnswersBeyondAsciiHold() { return GetACP() == 1252; }

#else

// The counterpart for the file store, with the same constructor so that the test body is the same
// on both platforms. It imports nothing: it writes the file and points the library's setting at
// it.
class ImportedRegistry {
 public:
  // The setting names the file before it exists. That is fine here because queries start only
  // after the constructor has finished writing.
  ImportedRegistry(const ScratchDir& dir, const std::string& bytes)
      : file_(dir / "store.reg"), setting_(kRegistryFileSetting, file_.string()) {
    WriteBytes(file_, bytes);
  }

 private:
  // Must stay declared before setting_, which is initialised from it; members are built in the
  // order of their declaration.
  std::filesystem::path file_;
  // Puts the earlier value of the environment variable back when the case ends, so the next case
  // starts from the setting the run began with.
  testing::ScopedSetting setting_;
};

// No condition here: the file store reads these files as UTF-8 and does not depend on a code page.
bool AnswersBeyondAsciiHold() { return true; }

#endif

// Tells whether a row depends on the code page. True for empty text, and a NUL byte counts as
// ASCII.
bool IsAscii(const std::string& text) {
  // The cast below matters where char is signed: a byte such as 0xC3 would be negative there and
  // fail the comparison with 0x80.
  for (char c : text)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

// Imports each file, asks its queries and compares the texts. EXPECT_EQ lets the loop go on after
// a mismatch, so one run reports all rows that differ.
TEST(BackEndDifference, RegistryFilesAnswerTheTable) {
  for (const RegistryCase& c : RegistryCases()) {
    SCOPED_TRACE(c.title);
    // Skips a row with bytes beyond ASCII when the machine's code page would give other answers
    // than the table states.
    if (!IsAscii(c.file) && !AnswersBeyondAsciiHold()) continue;
    ScratchDir dir;
    // Declared after dir and so destroyed before it: the key or the setting is gone before the
    // directory with its file is removed.
    ImportedRegistry imported(dir, WithRoot(c.file));
    for (const Query& q : c.queries) {
      // Names the key and field in a failure message, with the reason for a known difference if
      // the row has one.
      SCOPED_TRACE(ToUtf8(q.key) + " / " + ToUtf8(q.field) + (q.why ? std::string(" (") + q.why + ")" : ""));
      EXPECT_EQ(Answer(q), Expected(q.answer, q.windows));
    }
  }
}

// Each case writes one profile file and makes one lookup by its full path, so no registry is set
// up.
TEST(BackEndDifference, ProfileFilesAnswerTheTable) {
  int n = 0;
  for (const ProfileCase& c : ProfileCases()) {
    SCOPED_TRACE(std::string(c.title) + (c.why ? std::string(" (") + c.why + ")" : ""));
    if (!IsAscii(c.file) && !AnswersBeyondAsciiHold()) continue;
    ScratchDir dir;
    // A file of its own for each case: the platform may keep a file it read.
    const auto path = dir / ("case" + std::to_string(++n) + ".ini");
    WriteBytes(path, c.file);
    Text buffer;
    // The limit of 255 characters is well above the longest answer in the table, so no row is
    // about cutting a value short.
    const std::int32_t count =
        SharedApiRegModul()->GetProfileString(c.section, c.key, u"<default>", buffer, 255, FromUtf8(path.string()));
    // Only the first count characters are the answer; the buffer may be longer. The clamp to 0
    // keeps a negative count from turning into a huge length that would take in the whole buffer.
    EXPECT_EQ(ToUtf8(buffer.substr(0, static_cast<std::size_t>(std::max(count, 0)))), Expected(c.answer, c.windows));
  }
}

}  // namespace
}  // namespace OrvaForm
