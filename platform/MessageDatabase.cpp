/*
 * Finds message and label texts by module and key in UTF-8 text files, and puts parameters into
 * them. The public lookups go through LookupText to one process-wide database, created on first
 * use unless SetMessageDatabase has installed another. The file database reads a module's files on
 * the first lookup for that module and answers from memory afterwards, so that object does not see
 * later edits on disk. A missing text is no error: the caller gets the key back. Two mutexes guard
 * the shared state, one for the slot and one for the cached tables.
 */
#include "OrvaForm/MessageDatabase.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <system_error>
#include <unordered_map>

#include "OrvaForm/Error.h"

#ifndef ORVAFORM_DATA_DIR
#define ORVAFORM_DATA_DIR ""
#endif
#ifndef ORVAFORM_INSTALLED_DATA_DIR
#define ORVAFORM_INSTALLED_DATA_DIR ""
#endif

namespace OrvaForm {
namespace {

namespace fs = std::filesystem;

using TextTable = std::unordered_map<Text, Text, NoCaseHash, NoCaseEqual>;

bool IsAsciiBlank(char c) { return c == ' ' || c == '\t'; }

// Carriage returns go only from the end: ReadMessageFile opens files in binary mode, so a line
// with a "\r\n" ending still carries its "\r" here.
std::string_view TrimAscii(std::string_view s) {
  while (!s.empty() && IsAsciiBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && (IsAsciiBlank(s.back()) || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// Reads "Key = text" lines into table; other lines are skipped.
void ReadMessageFile(const fs::path& file, TextTable& table) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return;
  std::string line;
  bool first = true;
  while (std::getline(in, line)) {
    std::string_view view(line);
    if (first && view.substr(0, 3) == "\xEF\xBB\xBF") view.remove_prefix(3);
    first = false;
    view = TrimAscii(view);
    if (view.empty() || view.front() == '#') continue;
    const auto eq = view.find('=');
    if (eq == std::string_view::npos) continue;
    const auto key = TrimAscii(view.substr(0, eq));
    if (key.empty()) continue;
    table[FromUtf8(key)] = FromUtf8(TrimAscii(view.substr(eq + 1)));
  }
}

// True when name is "<module>.txt" or "<module>.<anything>.txt", any case.
bool BelongsToModule(const std::string& name, const std::string& moduleUpper) {
  std::string upper(name);
  std::transform(upper.begin(), upper.end(), upper.begin(),
                 [](unsigned char c) { return static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c); });
  if (upper.size() < moduleUpper.size() + 4) return false;
  if (upper.compare(0, moduleUpper.size(), moduleUpper) != 0) return false;
  if (upper.compare(upper.size() - 4, 4, ".TXT") != 0) return false;
  // For module "APP", "APP.DE.TXT" passes through the dot at index 3, while "APPX.TXT" has an "X"
  // there and is refused.
  return upper.size() == moduleUpper.size() + 4 || upper[moduleUpper.size()] == '.';
}

class FileMessageDatabase final : public IMessageDatabase {
 public:
  explicit FileMessageDatabase(std::string directory) : directory_(std::move(directory)) {}

  std::optional<Text> Lookup(TextView module, TextView key) override {
    // Held over the first read of the files too, so two threads cannot fill the same table; the
    // text is copied out before the lock goes.
    std::lock_guard<std::mutex> lock(mutex_);
    const TextTable& table = ModuleTable(module);
    const auto found = table.find(Text(key));
    if (found == table.end()) return std::nullopt;
    return found->second;
  }

 private:
  const TextTable& ModuleTable(TextView module) {
    const Text moduleUpper = ToUpper(module);
    auto found = modules_.find(moduleUpper);
    if (found != modules_.end()) return found->second;
    // The entry is made before any file is read, so a module without files is remembered as empty
    // and the directory is not searched again.
    TextTable& table = modules_[moduleUpper];
    // Module names with path characters name no file of ours.
    if (moduleUpper.empty() || moduleUpper.find_first_of(u"/\\:") != Text::npos) return table;
    const std::string moduleUtf8 = ToUtf8(moduleUpper);
    std::vector<fs::path> files;
    std::error_code ec;
    for (fs::directory_iterator it(directory_, ec), end; !ec && it != end; it.increment(ec)) {
      if (it->is_regular_file(ec) && BelongsToModule(it->path().filename().string(), moduleUtf8))
        files.push_back(it->path());
    }
    // <MODULE>.txt first, the others in name order.
    std::sort(files.begin(), files.end(), [&](const fs::path& a, const fs::path& b) {
      const bool aPlain = a.filename().string().size() == moduleUtf8.size() + 4;
      const bool bPlain = b.filename().string().size() == moduleUtf8.size() + 4;
      // Files are read in this order and later ones overwrite, so a text in "APP.DE.TXT" replaces
      // the one in "APP.TXT".
      if (aPlain != bPlain) return aPlain;
      return a.filename() < b.filename();
    });
    for (const auto& file : files) ReadMessageFile(file, table);
    return table;
  }

  std::string directory_;
  std::mutex mutex_;
  std::unordered_map<Text, TextTable> modules_;
};

struct DatabaseSlot {
  std::mutex mutex;
  std::shared_ptr<IMessageDatabase> database;
};

DatabaseSlot& Slot() {
  static DatabaseSlot slot;
  return slot;
}

std::shared_ptr<IMessageDatabase> CurrentDatabase() {
  DatabaseSlot& slot = Slot();
  std::lock_guard<std::mutex> lock(slot.mutex);
  // Made under the lock so that concurrent first callers share one database. A null database set
  // earlier ends up here as well and brings the default back.
  if (!slot.database) slot.database = CreateFileMessageDatabase(DefaultMessageDirectory());
  return slot.database;
}

void AppendParameter(Text& out, TextView text, std::size_t& i, std::size_t count,
                     const std::function<TextView(std::size_t)>& param) {
  // text[i] is '%'; digits follow at i + 1.
  auto digit = [&](std::size_t at) { return at < text.size() && text[at] >= u'0' && text[at] <= u'9'; };
  // Two digits are tried first, and count only if that many parameters exist: with 12 of them
  // "%12" is the twelfth, with 3 it is the first followed by "2".
  if (digit(i + 1) && digit(i + 2)) {
    const std::size_t two = static_cast<std::size_t>(text[i + 1] - u'0') * 10 +
                            static_cast<std::size_t>(text[i + 2] - u'0');
    if (two >= 10 && two <= count) {
      out += param(two - 1);
      i += 3;
      return;
    }
  }
  if (digit(i + 1)) {
    const std::size_t one = static_cast<std::size_t>(text[i + 1] - u'0');
    if (one >= 1 && one <= count) {
      out += param(one - 1);
      i += 2;
      return;
    }
  }
  // No parameter fits, as in "%0" or a number above count: the "%" itself is copied and Format
  // goes on with the character behind it.
  out.push_back(text[i]);
  ++i;
}

// AppendParameter moves i past what it used. Inserted parameters are not scanned, so a "%1" inside
// one stays as it is.
Text Format(TextView text, std::size_t count, const std::function<TextView(std::size_t)>& param) {
  Text out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] == u'%') {
      AppendParameter(out, text, i, count, param);
    } else {
      out.push_back(text[i]);
      ++i;
    }
  }
  return out;
}

}  // namespace

std::shared_ptr<IMessageDatabase> CreateFileMessageDatabase(const std::string& utf8Directory) {
  return std::make_shared<FileMessageDatabase>(utf8Directory);
}

std::string DefaultMessageDirectory() {
  if (const char* setting = std::getenv("ORVAFORM_MESSAGES"); setting && *setting) return setting;
  std::error_code ec;
  std::string sourceTree = std::string(ORVAFORM_DATA_DIR) + "/messages";
  if (*ORVAFORM_DATA_DIR && fs::is_directory(sourceTree, ec)) return sourceTree;
  return std::string(ORVAFORM_INSTALLED_DATA_DIR) + "/messages";
}

std::shared_ptr<IMessageDatabase> MessageDatabase() { return CurrentDatabase(); }

void SetMessageDatabase(std::shared_ptr<IMessageDatabase> database) {
  DatabaseSlot& slot = Slot();
  std::lock_guard<std::mutex> lock(slot.mutex);
  slot.database = std::move(database);
}

static std::optional<Text> LookupText(TextView module, TextView key) {
  // The shared pointer keeps the database alive through the lookup even if another thread replaces
  // it meanwhile.
  const auto database = CurrentDatabase();
  try {
    return database->Lookup(module, key);
  } catch (const Error&) {
    throw;
  } catch (const std::exception& e) {
    throw Error(ErrorCode::HostFailure, std::string("message database: ") + e.what());
  }
}

Text GetLanguageString(TextView module, TextView key) {
  std::optional<Text> text = LookupText(module, key);
  return text ? std::move(*text) : Text(key);
}

Text GetMessageText(TextView module, TextView key, const std::vector<Text>& params) {
  if (std::optional<Text> text = LookupText(module, key)) return FormatMessageText(*text, params);
  Text out(key);
  // Without a text the parameters still show: key "NoFile" with "a" and "b" gives "NoFile: a, b".
  for (std::size_t i = 0; i < params.size(); ++i) out += (i == 0 ? u": " : u", ") + params[i];
  return out;
}

Text FormatMessageText(TextView text, const std::vector<Text>& params) {
  return Format(text, params.size(), [&](std::size_t i) { return TextView(params[i]); });
}

Text FormatMessageText(TextView text, const TextArray& params) {
  // Parameter numbers count from 1 whatever the array's lower bound: with a lower bound of 5, "%1"
  // takes element 5.
  return Format(text, static_cast<std::size_t>(params.Count()),
                [&](std::size_t i) { return TextView(params(params.LBound() + static_cast<std::int32_t>(i))); });
}

}  // namespace OrvaForm
