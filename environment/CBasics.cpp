/*
 * Answers questions about the installation and about variables of the controller behind a host
 * object. Installation settings come from the registry and from an ini file below the installation
 * folder; a question about a variable is sent to the host as an expression, and its answer is
 * trimmed, compared or parsed as text. Most of these methods turn an Error into false, an empty
 * text or a default, but IsPublic, GetIntegerVar and GetActiveExtAxes let it through, for instance
 * when the host is null. Two further methods load XML documents.
 */
#include "OrvaForm/CBasics.h"

#include "OrvaForm/CApiRegModul.h"
#include "OrvaForm/CStruct.h"
#include "OrvaForm/CTools.h"
#include "OrvaForm/Error.h"

namespace OrvaForm {

namespace {

constexpr char16_t kUserModeKey[] = u"Software\\Orvatek\\ORVA TARO\\OCX Control's\\UserMode";
constexpr char16_t kVersionKey[] = u"Software\\Orvatek\\Version";
constexpr char16_t kLineoKey[] = u"Software\\Orvatek\\ORVA TARO\\OCX Control's\\LINEO";
constexpr char16_t kDefaultInstallationDir[] = u"C:\\VEXO\\";
constexpr char16_t kHardwareIni[] = u"RIROZOD\\INIT\\hw_inf.ini";
constexpr std::int16_t kExternalAxes = 6;

// Gives back the same reference so that the call on the host can follow directly; null throws here
// before it is used.
const TechHandlerPtr& Require(const TechHandlerPtr& host) {
  if (!host) throw Error(ErrorCode::ObjectRequired, "the host object is required");
  return host;
}

Text Quoted(TextView text) { return Text(1, kQuote) + Text(text) + Text(1, kQuote); }

// Reads an expression through the host; false when the host does not answer.
bool Read(const TechHandlerPtr& host, TextView expression, Text& value) {
  // Starts as false, so a host that leaves it alone counts as not answering.
  bool valid = false;
  Require(host)->ReadVariable(expression, value, u"", valid);
  return valid;
}

// The controller's answer to the declaration query of name, as it comes.
bool ReadDeclarationPlace(const TechHandlerPtr& host, TextView name, Text& answer) {
  return Read(host, u"GET_DECL_PLACE(" + Quoted(name) + u") ", answer);
}

Text Trimmed(Text text) {
  SharedTools()->TrimMOXIString(text);
  return text;
}

bool RegistryValue(std::int32_t root, TextView key, TextView field, Variant& value) {
  try {
    // GetValue takes its texts by non-const reference, so it gets copies.
    Text k(key), f(field);
    return SharedApiRegModul()->GetValue(root, k, f, value);
  } catch (const Error&) {
    return false;  // an unreadable registry store reads as a missing value
  }
}

}  // namespace

bool CBasics::ExpertLevel() const {
  Variant value;
  if (!RegistryValue(kHKeyCurrentUser, kUserModeKey, u"ActUserMode", value)) return false;
  try {
    return value.ToDouble() > 19;
  } catch (const Error&) {
    return false;
  }
}

// Only exactly 1, as a number or as text, allows it; a missing or unreadable value does not.
bool CBasics::AllowFoldsInFolds() const {
  Variant value;
  if (!RegistryValue(kHKeyLocalMachine, kLineoKey, u"AllowFoldsInFolds", value)) return false;
  try {
    return value.ToDouble() == 1;
  } catch (const Error&) {
    return false;
  }
}

// The result ends with a backslash in every case, so callers such as OfficeVersion can append a
// relative path. A missing key, an empty value and an unreadable registry all lead to the default
// folder.
Text CBasics::InstallationDir() const {
  // Has to start empty because GetString appends to it, and its return value does not tell whether
  // the field was there.
  Text dir;
  try {
    std::int32_t root = kHKeyLocalMachine;
    Text key(kVersionKey), field(u"InstallationDir");
    SharedApiRegModul()->GetString(root, key, field, dir);
  } catch (const Error&) {
    dir.clear();
  }
  if (dir.empty()) return kDefaultInstallationDir;
  if (dir.back() != u'\\') dir += u'\\';
  return dir;
}

bool CBasics::OfficeVersion() const {
  // Room for "FALSE" and the NUL. A longer entry is cut to five characters and so cannot be
  // mistaken for "TRUE".
  constexpr std::int32_t kBufferLength = 6;
  Text buffer(kBufferLength, u'\0');
  std::int32_t count = 0;
  try {
    count = SharedApiRegModul()->GetProfileString(u"Version", u"Office", u"", buffer, kBufferLength,
                                                  InstallationDir() + kHardwareIni);
  } catch (const Error&) {
    return false;
  }
  // Only the first count characters are compared, since NULs fill the rest of the buffer and would
  // make "TRUE" unequal.
  return count > 0 && ToUpper(TextView(buffer).substr(0, static_cast<std::size_t>(count))) == u"TRUE";
}

// An empty text stands for no answer and for an error alike.
Text CBasics::DeclarationPlace(const TechHandlerPtr& objTechHandler, TextView strVar) const {
  try {
    Text answer;
    if (!ReadDeclarationPlace(objTechHandler, strVar, answer)) return {};
    return Trimmed(std::move(answer));
  } catch (const Error&) {
    return {};
  }
}

// Only the end of the answer counts, so any folder may stand before the file name, and case does
// not matter.
bool CBasics::IsPublic(const TechHandlerPtr& objTechHandler, TextView strVar) const {
  Text answer;
  if (!ReadDeclarationPlace(objTechHandler, strVar, answer)) return false;
  const Text place = ToUpper(Trimmed(std::move(answer)));
  return place.ends_with(u"$CONFIG.DAT") || place.ends_with(u"$GLOBAL.DAT");
}

// Searches the whole answer, so it needs no trimming, and ".SRC" may be followed by more text.
bool CBasics::IsRuntimeValue(const TechHandlerPtr& objTechHandler, TextView strVar) const {
  try {
    Text answer;
    if (!ReadDeclarationPlace(objTechHandler, strVar, answer)) return false;
    return ToUpper(answer).find(u".SRC") != Text::npos;
  } catch (const Error&) {
    return false;
  }
}

bool CBasics::IsLocalDeclared(const TechHandlerPtr& objTechHandler, TextView strLocalPath, TextView strVar) const {
  try {
    bool written = false;
    // The path is written before the question so that the host has it when it looks the name up.
    // It stays set after the return.
    Require(objTechHandler)->WriteVariable(u"$DATAPATH[]", Quoted(strLocalPath), written);
    Text answer;
    if (!ReadDeclarationPlace(objTechHandler, strVar, answer)) return false;
    // Compared letter by letter, so unlike in IsPublic a difference in case gives false.
    return Trimmed(std::move(answer)) == strLocalPath;
  } catch (const Error&) {
    return false;
  }
}

// The module name made from the file name goes before the question and names where to look. The
// answer comes back untrimmed, and empty when there is none.
Text CBasics::GetVarType(const TechHandlerPtr& objTechHandler, TextView strFileName, TextView strVar) const {
  try {
    Text answer;
    const Text module = SharedTools()->GetVexoName(strFileName);
    return Read(objTechHandler, module + u"/VARTYPE(" + Quoted(strVar) + u") ", answer) ? answer : Text();
  } catch (const Error&) {
    return {};
  }
}

Text CBasics::GetVarState(const TechHandlerPtr& objTechHandler, TextView strFileName, TextView strVar) const {
  try {
    Text answer;
    const Text module = SharedTools()->GetVexoName(strFileName);
    return Read(objTechHandler, module + u"/VARSTATE(" + Quoted(strVar) + u") ", answer) ? answer : Text();
  } catch (const Error&) {
    return {};
  }
}

// Gives 0 for no answer and for text that is no 16-bit number, so callers cannot tell these from a
// real 0.
std::int16_t CBasics::GetIntegerVar(const TechHandlerPtr& objTechHandler, TextView strVar) const {
  Text answer;
  if (!Read(objTechHandler, strVar, answer)) return 0;
  std::int16_t number = 0;
  return SharedTools()->Str2Int(answer, number) ? number : std::int16_t{0};
}

std::int16_t CBasics::GetExtAxNum(const TechHandlerPtr& objTechHandler) const {
  return GetIntegerVar(objTechHandler, u"$EX_AX_NUM");
}

KeyedCollection<std::int16_t> CBasics::GetActiveExtAxes(const TechHandlerPtr& objTechHandler) const {
  KeyedCollection<std::int16_t> active;
  // All six keys, E1 to E6, are entered with 0 first, so the caller finds every axis and the loop
  // below only has to set entries.
  for (std::int16_t n = 1; n <= kExternalAxes; ++n) active.Add(0, u"E" + FromAscii(std::to_string(n)));
  for (std::int16_t n = 1; n <= kExternalAxes; ++n) {
    Text answer;
    // A variable that gives no answer, or one that cannot be parsed below, is skipped and the
    // others still count.
    if (!Read(objTechHandler, u"$ET" + FromAscii(std::to_string(n)) + u"_AX", answer)) continue;
    CStruct assignment;
    if (!assignment.Init(answer)) continue;
    for (const auto& [key, name] : assignment.Items()) {
      Text value;
      assignment.ShowVar(name, value);
      // A component such as "#E3" sets the entry "E3" to 1. The digits 1 to 6 must match
      // kExternalAxes, because the entry has to exist already. An axis named twice simply stays 1.
      if (value.size() == 3 && value[0] == u'#' && value[1] == u'E' && value[2] >= u'1' && value[2] <= u'6')
        active.Item(value.substr(1)) = 1;
    }
  }
  return active;
}

XmlDocumentPtr CBasics::LoadXmlDocument(TextView xmlSource, bool bAsynchron) const {
  auto document = Create<XmlDocument>();
  // Set before Load so that it already applies to this load; LoadXmlString keeps the same order.
  document->Async(bAsynchron);
  document->Load(xmlSource);
  return document;
}

XmlDocumentPtr CBasics::LoadXmlString(TextView strXML, bool bAsynchron) const {
  auto document = Create<XmlDocument>();
  document->Async(bAsynchron);
  document->LoadXml(strXML);
  return document;
}

const std::shared_ptr<CBasics>& SharedBasics() {
  static const std::shared_ptr<CBasics> instance = Create<CBasics>();
  return instance;
}

}  // namespace OrvaForm
