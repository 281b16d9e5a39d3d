/*
 * Turns a folder of form files and an optional status-key file into a package that the host can
 * run. Reading comes first: each form file and then the key file is parsed, problems in them are
 * collected instead of ending the read at once, and the package object is made only when none of
 * them is an error. After that the host drives the object, and Start has to come before new forms,
 * fold code and key presses, which use the host pointer it stores. Watched variables and dialogs
 * are answered later by ticket, and a ticket leads back to its key by index.
 */
#include "OrvaForm/DeclarativePackage.h"

#include <algorithm>
#include <map>
#include <set>

#include "OrvaForm/CFold.h"
#include "OrvaForm/CInlineForm.h"
#include "OrvaForm/Error.h"
#include "OrvaForm/Text.h"
#include "platform/FileAccess.h"

namespace OrvaForm {
namespace {

namespace fs = std::filesystem;

// Puts the place in front of the problem, so that the message alone leads to the line of the file.
// It does not return, which lets callers go on as if the checked condition held.
[[noreturn]] void Fail(const FormFilePlace& place, const std::string& problem) {
  throw Error(ErrorCode::ParseError, place.Describe() + ": " + problem);
}

// Splits a line into words and double-quoted texts (quotes dropped).
std::vector<std::string> Words(std::string_view line, const FormFilePlace& place) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < line.size()) {
    if (line[i] == ' ' || line[i] == '\t') {
      ++i;
      continue;
    }
    // A quoted text is one word even with blanks in it or with nothing in it: dialog X "Go on?" ""
    // gives four words, the last one empty.
    if (line[i] == '"') {
      const std::size_t close = line.find('"', i + 1);
      if (close == std::string_view::npos) Fail(place, "a double quote is not closed");
      words.emplace_back(line.substr(i + 1, close - i - 1));
      i = close + 1;
      continue;
    }
    // A quote counts only at the start of a word. Inside one it is an ordinary character, so a"b
    // c" gives the two words a"b and c".
    std::size_t end = i;
    while (end < line.size() && line[end] != ' ' && line[end] != '\t') ++end;
    words.emplace_back(line.substr(i, end - i));
    i = end;
  }
  return words;
}

// The words include "press" itself at index 0, so each expected count is one more than the words
// after it: "press toggle LAMP" has 3.
StatusKeyPress ReadPress(const std::vector<std::string>& w, const FormFilePlace& place) {
  StatusKeyPress press;
  const std::string kind = w.size() > 1 ? w[1] : "";
  if (kind == "set" && w.size() == 4) {
    press.kind = StatusKeyPress::Kind::Set;
    press.variable = w[2];
    press.value = w[3];
  } else if (kind == "toggle" && w.size() == 3) {
    press.kind = StatusKeyPress::Kind::Toggle;
    press.variable = w[2];
  } else if (kind == "dialog" && w.size() >= 5) {
    press.kind = StatusKeyPress::Kind::Dialog;
    press.variable = w[2];
    press.text = w[3];
    // At least five words were asked for above, so there is at least one answer. The order is
    // kept, since the reply to the dialog names an answer by its index here.
    press.answers.assign(w.begin() + 4, w.end());
    if (press.answers.size() > 7) Fail(place, "a dialog has at most 7 answers");
  } else if (kind == "message" && w.size() == 3) {
    press.kind = StatusKeyPress::Kind::Message;
    press.text = w[2];
  } else {
    Fail(place,
         "press takes \"set VARIABLE VALUE\", \"toggle VARIABLE\", "
         "\"dialog VARIABLE TEXT ANSWER...\" or \"message TEXT\"");
  }
  return press;
}

// The name is judged before the disk is touched. It has to be a plain file name, without slash or
// backslash, and the extension is compared with case, so "lamp.SVG" is refused.
std::string ReadPicture(const fs::path& folder, const std::string& name, const FormFilePlace& place) {
  const fs::path file = folder / name;
  if (name.find('/') != std::string::npos || name.find('\\') != std::string::npos || name == ".." ||
      file.extension() != ".svg") {
    Fail(place, "a picture is an .svg file beside the status-key file");
  }
  // With the error code a missing file becomes a finding with the line of the status-key file, not
  // a filesystem exception. The size is checked before the content is loaded.
  std::error_code ec;
  const auto size = fs::file_size(file, ec);
  if (ec) Fail(place, "no picture " + file.string());
  if (size > kMaxStatusKeyFileBytes) Fail(place, "the picture is larger than 1 MB");
  return platform::ReadFileBytes(file);
}

struct DeclaredForm {
  std::string file;  // "package/name.form"
  std::string text;  // read again for each new form
  FormFileDefinition definition;
};

class DeclarativePackage final : public TechPackage {
 public:
  // shown_ is sized from the member keys_, not from the parameter, which has been moved from by
  // then. This relies on keys_ being declared before shown_.
  DeclarativePackage(std::string name, std::vector<DeclaredForm> forms, std::vector<StatusKeyDefinition> keys)
      : name_(std::move(name)), forms_(std::move(forms)), keys_(std::move(keys)), shown_(keys_.size()) {}

  Text Name() const override { return FromUtf8(name_); }

  // Asks the host to watch the variable of each key that shows one. A ticket of 0 means there is
  // no watch to remember, and the key's shown text then stays empty.
  void Start(PackageHost& host) override {
    host_ = &host;
    for (std::size_t i = 0; i < keys_.size(); ++i) {
      if (keys_[i].shows.empty()) continue;
      if (const auto ticket = host.WatchVariable(FromUtf8(keys_[i].shows))) watches_[ticket] = i;
    }
  }

  std::vector<PackageCommand> Commands() override {
    std::vector<PackageCommand> commands;
    for (const auto& form : forms_) {
      const auto& d = form.definition;
      commands.push_back({d.key, d.keyword, d.key, FromUtf8("the form file " + form.file)});
    }
    return commands;
  }

  std::vector<PackageKey> StatusKeys() override {
    std::vector<PackageKey> keys;
    for (std::size_t i = 0; i < keys_.size(); ++i) {
      keys.push_back({FromUtf8(keys_[i].name), FromUtf8(keys_[i].text), shown_[i], keys_[i].picture, true});
    }
    return keys;
  }

  std::shared_ptr<CInlineForm> NewForm(TextView formKey) override {
    const auto& form = Find(formKey);
    FormFileOptions options;
    options.host = host_->Host();
    options.queue = host_->Queue();
    options.appTitle = host_->AppTitle();
    options.check = false;  // checked when the package was read
    auto built = ReadFormText(form.text, form.file, options);
    if (!built.Usable()) throw Error(ErrorCode::ParseError, "the form " + form.file + " cannot be built");
    // Drawing it once enters the style parameters that a value list's
    // field numbers and a program line's tokens count.
    built.form->GetFormated();
    return built.form;
  }

  // The order matters: SetParams counts the tokens of the program line by parameters that NewForm
  // enters when it draws the form once.
  std::shared_ptr<CInlineForm> OpenForm(TextView formKey, TextView programLine) override {
    auto form = NewForm(formKey);
    form->SetParams(programLine);
    return form;
  }

  std::vector<Text> FoldCode(CInlineForm& form) override {
    const auto& declared = Find(form.Key());
    std::vector<Text> lines;
    for (const auto& fold : declared.definition.folds) {
      // A fold that the form does not give for its key adds no lines; the others follow in the
      // order of the form file.
      if (!form.Fold(Variant(fold.key))) continue;
      for (auto& line : FoldLines(form, fold.key, *host_)) lines.push_back(std::move(line));
    }
    return lines;
  }

  // Key names are compared exactly, while Find takes form keys without regard to case.
  void KeyPressed(TextView key) override {
    for (const auto& k : keys_) {
      if (FromUtf8(k.name) == key) return Press(k);
    }
    throw Error(ErrorCode::KeyNotFound, u"the package has no status key " + Text(key));
  }

  // The ticket decides what the answer is for. A watch stays registered and may answer many times;
  // a dialog is forgotten with its first answer, even a failed one. Other tickets are ignored.
  void CommandAnswered(const PackageAnswer& answer) override {
    if (auto watch = watches_.find(answer.ticket); watch != watches_.end()) {
      // After a failed reading the key goes on showing its last good value.
      if (answer.ok) shown_[watch->second] = answer.value;
      return;
    }
    if (auto dialog = dialogs_.find(answer.ticket); dialog != dialogs_.end()) {
      // This refers into keys_, not into the map, so it remains valid after the erase on the next
      // line.
      const auto& press = keys_[dialog->second].press;
      dialogs_.erase(dialog);
      if (!answer.ok) return;
      // The answer is the zero-based index of the chosen text: "1" with the answers Yes and No
      // stores "No", written with its double quotes. An index past the last answer changes
      // nothing.
      const auto index = static_cast<std::size_t>(std::stoul(ToUtf8(answer.value)));
      if (index < press.answers.size()) {
        host_->SetVariable(FromUtf8(press.variable), u"\"" + FromUtf8(press.answers[index]) + u"\"");
      }
    }
  }

 private:
  const DeclaredForm& Find(TextView formKey) const {
    for (const auto& form : forms_) {
      if (EqualsNoCase(form.definition.key, formKey)) return form;
    }
    throw Error(ErrorCode::KeyNotFound, u"the package has no form " + Text(formKey));
  }

  void Press(const StatusKeyDefinition& key) {
    const auto& press = key.press;
    switch (press.kind) {
      case StatusKeyPress::Kind::Set: host_->SetVariable(FromUtf8(press.variable), FromUtf8(press.value)); break;
      case StatusKeyPress::Kind::Toggle: {
        // A variable that gives no value counts as off, so the first toggle writes TRUE.
        const auto now = host_->ReadVariable(FromUtf8(press.variable));
        const bool on = now && EqualsNoCase(TrimBlanks(*now), u"TRUE");
        host_->SetVariable(FromUtf8(press.variable), on ? u"FALSE" : u"TRUE");
        break;
      }
      case StatusKeyPress::Kind::Dialog: {
        std::vector<Text> answers;
        for (const auto& a : press.answers) answers.push_back(FromUtf8(a));
        if (const auto ticket = host_->AskDialog(FromUtf8(press.text), answers)) {
          // The index comes from the key's address, so key must be an element of keys_ itself and
          // not a copy. KeyPressed passes such a reference.
          dialogs_[ticket] = static_cast<std::size_t>(&key - keys_.data());
        }
        break;
      }
      case StatusKeyPress::Kind::Message:
        host_->ShowMessage(PackageMessageKind::Acknowledge, FromUtf8(press.text));
        break;
      case StatusKeyPress::Kind::None: break;
    }
  }

  std::string name_;
  std::vector<DeclaredForm> forms_;
  std::vector<StatusKeyDefinition> keys_;
  std::vector<Text> shown_;  // what each key shows below its caption
  PackageHost* host_ = nullptr;
  std::map<std::int32_t, std::size_t> watches_;  // ticket -> key
  std::map<std::int32_t, std::size_t> dialogs_;  // ticket -> key
};

}  // namespace

std::vector<StatusKeyDefinition> ParseStatusKeyFile(std::string_view utf8, const std::string& file,
                                                    const fs::path& folder) {
  std::vector<StatusKeyDefinition> keys;
  std::set<std::string> names;
  int number = 0;
  std::size_t start = 0;
  // The last line is read with or without a line break at its end. After a final line break one
  // more empty line is visited, which is skipped like any blank one.
  while (start <= utf8.size()) {
    std::size_t end = utf8.find('\n', start);
    if (end == std::string_view::npos) end = utf8.size();
    std::string_view line = utf8.substr(start, end - start);
    start = end + 1;
    ++number;
    // Without this the carriage return of a Windows line end would stick to the last word.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const FormFilePlace place{file, number};
    auto w = Words(line, place);
    if (w.empty() || w[0].front() == '#') {
      if (end == utf8.size()) break;
      continue;
    }
    if (w[0] == "key") {
      if (w.size() != 2) Fail(place, "key takes one name");
      if (!names.insert(w[1]).second) Fail(place, "key " + w[1] + " is given twice");
      StatusKeyDefinition key;
      key.place = place;
      key.name = w[1];
      // The name serves as the caption until a text line replaces it. A setting given again for
      // the same key overwrites the earlier one.
      key.text = w[1];
      keys.push_back(std::move(key));
    } else if (keys.empty()) {
      Fail(place, "\"" + w[0] + "\" before the first key");
    } else if (w[0] == "text" && w.size() == 2) {
      keys.back().text = w[1];
    } else if (w[0] == "picture" && w.size() == 2) {
      keys.back().picture = ReadPicture(folder, w[1], place);
    } else if (w[0] == "press") {
      keys.back().press = ReadPress(w, place);
    } else if (w[0] == "shows" && w.size() == 2) {
      keys.back().shows = w[1];
    } else {
      Fail(place, "unknown setting \"" + w[0] + "\" (or a wrong number of values)");
    }
    if (end == utf8.size()) break;
  }
  return keys;
}

bool IsDeclarativePackage(const fs::path& folder) {
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) return false;
  if (fs::is_regular_file(folder / "statuskeys.txt", ec)) return true;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    if (entry.is_regular_file() && entry.path().extension() == ".form") return true;
  }
  return false;
}

std::unique_ptr<TechPackage> ReadDeclarativePackage(const fs::path& folder, std::vector<PackageFinding>* findings) {
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) Fail({folder.string()}, "no package folder");
  const std::string name = folder.filename().string();
  std::vector<PackageFinding> found;
  std::string firstError;
  // The first error is kept for the exception at the end, while each one is also listed as a
  // finding.
  auto problem = [&](std::string code, std::string text) {
    if (firstError.empty()) firstError = text;
    found.push_back({std::move(code), true, std::move(text)});
  };
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.is_regular_file() && entry.path().extension() == ".form") files.push_back(entry.path());
  }
  // A directory is listed in no fixed order; sorting gives findings and commands the same order
  // each time.
  std::sort(files.begin(), files.end());
  std::vector<DeclaredForm> forms;
  // Every file is read, so that the findings of all of them are reported.
  for (const auto& file : files) {
    try {
      if (fs::file_size(file, ec) > kMaxFormFileBytes) Fail({file.string()}, "the form file is too large");
      std::string text = platform::ReadFileBytes(file);
      auto read = ReadFormText(text, file.string());
      for (const auto& d : read.diagnostics) {
        const bool error = d.severity == FormDiagnostic::Severity::Error;
        if (error) {
          problem(d.code, d.Describe());
        } else {
          found.push_back({d.code, false, d.Describe()});
        }
      }
      if (!read.Usable()) {
        // An unusable form must leave an error behind even if no diagnostic was one, since only
        // firstError makes the reading fail.
        if (firstError.empty()) problem("", file.string() + ": the form cannot be built");
        continue;
      }
      forms.push_back({name + "/" + file.filename().string(), std::move(text), read.definition});
    } catch (const std::exception& e) {
      problem("", e.what());
    }
  }
  std::vector<StatusKeyDefinition> keys;
  const fs::path keyFile = folder / "statuskeys.txt";
  if (fs::is_regular_file(keyFile, ec)) {
    try {
      if (fs::file_size(keyFile, ec) > kMaxStatusKeyFileBytes) {
        Fail({keyFile.string()}, "the status-key file is larger than 1 MB");
      }
      keys = ParseStatusKeyFile(platform::ReadFileBytes(keyFile), keyFile.string(), folder);
    } catch (const std::exception& e) {
      problem("", e.what());
    }
  }
  // Handed over before the throw, so that the caller has all findings when the package is refused,
  // too.
  if (findings) *findings = found;
  if (!firstError.empty()) throw Error(ErrorCode::ParseError, firstError);
  return std::make_unique<DeclarativePackage>(name, std::move(forms), std::move(keys));
}

}  // namespace OrvaForm
