/*
 * Runs declarative and plug-in packages for one session: it loads and starts them, passes calls to
 * them, shows their status keys and loads them again when their files change. Entries are marked
 * removed but not erased, so an index into entries_ keeps its meaning for hosts, keys and callers.
 * Events from the library are queued in pending_ and run by AfterPump, which must therefore be
 * called between requests. Each queued package call carries its entry's generation and is dropped
 * if the entry was reloaded or disabled meanwhile. A package that throws is disabled and reported,
 * and the others go on.
 */
#include "PackageSet.h"

#include <algorithm>
#include <cctype>
#include <chrono>

#include "OrvaForm/CInlineForm.h"
#include "OrvaForm/CMsgData.h"
#include "OrvaForm/DeclarativePackage.h"
#include "OrvaForm/Error.h"
#include "OrvaForm/Object.h"
#include "OrvaForm/Picture.h"
#include "OrvaForm/PlexaCmd.h"

namespace orvaform_pendant {

namespace fs = std::filesystem;
using OrvaForm::Create;
using OrvaForm::FromUtf8;
using OrvaForm::Text;
using OrvaForm::TextView;
using OrvaForm::ToUtf8;

namespace {

// The message-database module of the packages' own messages and dialogs.
constexpr char16_t kPackageModule[] = u"PENDANT";

// How often the plug-in files are looked at for a rebuild.
constexpr auto kReloadCheck = std::chrono::milliseconds(300);

// The reports kept in the message window at most.
constexpr std::size_t kMaxReports = 32;

std::string LowerCopy(std::string s) {
  // std::tolower is undefined for negative values, which the bytes of non-ASCII UTF-8 are where
  // char is signed; hence the cast first.
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Both parts must match for a file to count as unchanged: a write within one tick of the file
// system's clock can still show in the size.
struct FileStamp {
  fs::file_time_type time{};
  std::uintmax_t size = 0;
  bool operator==(const FileStamp&) const = default;
};

// The names, times and sizes of a package folder's files, as one text.
std::string FolderSignature(const fs::path& folder) {
  std::string signature;
  std::error_code ec;
  std::vector<fs::path> files;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) files.push_back(it->path());
  // The iterator's order is unspecified; unsorted, the same files could give another text and look
  // like a change.
  std::sort(files.begin(), files.end());
  for (const auto& file : files) {
    const auto time = fs::last_write_time(file, ec).time_since_epoch().count();
    // A sub-folder counts with size 0, and files inside it are not listed. A file a.form of 40
    // bytes gives a line such as "a.form|123|40".
    const auto size = fs::is_regular_file(file, ec) ? fs::file_size(file, ec) : 0;
    signature += file.filename().string() + "|" + std::to_string(time) + "|" + std::to_string(size) + "\n";
  }
  return signature;
}

FileStamp StampOf(const fs::path& file) {
  // With an error code these calls do not throw: a file that cannot be read gets the smallest time
  // and the largest size, which differ from the stamp of a readable file.
  std::error_code ec;
  FileStamp stamp;
  stamp.time = fs::last_write_time(file, ec);
  stamp.size = fs::file_size(file, ec);
  return stamp;
}

}  // namespace

// One package and all that belongs to its current load. At most one of declarative and plugin is
// set; both are null after a refusal or after StopEntry. The entries are held by pointer, so a
// reference to one stays valid while entries_ grows.
struct PackageSet::Entry {
  std::string name;
  std::string kind;
  fs::path file;
  // "running", "refused" when loading failed, or "disabled" when a call into the package failed.
  std::string state = "running";
  std::string problem;
  std::unique_ptr<OrvaForm::TechPackage> declarative;
  std::unique_ptr<Plugin> plugin;
  std::unique_ptr<PackageHostImpl> host;
  // Replaced by a fresh number on a reload, on a removal and when the package is disabled. Work
  // queued under the old number then no longer matches.
  std::uint64_t generation = 0;
  FileStamp stamp;
  FileStamp seen;         // a changed stamp, loaded once it holds still for one check
  std::string signature;  // a declarative package's files with their stamps
  bool removed = false;   // its folder or file is gone
  std::vector<OrvaForm::PackageFinding> findings;
  std::vector<OrvaForm::PackageCommand> commands;
  std::vector<OrvaForm::PackageKey> keys;

  // The entry keeps ownership; the pointer is good until StopEntry.
  OrvaForm::TechPackage* Package() const {
    if (declarative) return declarative.get();
    return plugin ? &plugin->Package() : nullptr;
  }
  // The state alone is not enough: StopEntry drops the package but leaves the state as it was.
  bool Running() const { return !removed && state == "running" && Package(); }
};

// What one package reaches of the host. Each command it starts is kept
// until its answer was handed over; answers are queued, never delivered
// from inside the library's own event delivery.
class PackageSet::PackageHostImpl final : public OrvaForm::PackageHost {
 public:
  // The host keeps the index rather than the entry, and looks name and generation up when it needs
  // them, since both can change after it is made.
  PackageHostImpl(PackageSet& set, std::size_t index) : set_(set), index_(index) {}

  std::shared_ptr<OrvaForm::TechHandler> Host() override { return set_.session_.Host(); }
  std::shared_ptr<OrvaForm::CMessageQueue> Queue() override { return set_.session_.Queue(); }
  Text AppTitle() override { return Text(set_.session_.AppTitle()); }

  std::optional<Text> ReadVariable(TextView name) override {
    const auto value = set_.session_.Cell().Evaluate(u"", name);
    // This is answered at once from the cell, without a ticket; a failed evaluation gives nullopt.
    if (!value.ok) return std::nullopt;
    return value.value;
  }

  std::int32_t ShowVariable(TextView name) override {
    auto command = Create<OrvaForm::CCmdFactory>()->DoShowVar(u"", name);
    if (!command) return Refused("show the variable " + ToUtf8(name));
    // Tickets count up from 1, so the 0 that Refused returns cannot be mistaken for one.
    const auto ticket = ++tickets_;
    // A reference into a std::map stays valid when other tickets are added, so held may be filled
    // step by step.
    auto& held = held_[ticket];
    held.command = command;
    held.connections.push_back(
        command->On(&OrvaForm::CShowVarCmdEvents::AnswerEvent, [this, ticket](const Text& value) {
          Answer({ticket, true, value, {}}, true);
        }));
    held.connections.push_back(command->On(&OrvaForm::CShowVarCmdEvents::ErrorEvent, Failed(ticket)));
    return ticket;
  }

  std::int32_t WatchVariable(TextView name) override {
    auto command = Create<OrvaForm::CCmdFactory>()->DoSetInfo(u"", name, u"");
    if (!command) return Refused("watch the variable " + ToUtf8(name));
    const auto ticket = ++tickets_;
    auto& held = held_[ticket];
    held.command = command;
    held.connections.push_back(
        command->On(&OrvaForm::CSetInfoCmdEvents::AnswerEvent, [this, ticket](const Text& value) {
          Answer({ticket, true, value, {}}, false);  // every change answers again
        }));
    // An error is the last answer even for a watch: it releases the ticket, which the value
    // answers leave in place.
    held.connections.push_back(command->On(&OrvaForm::CSetInfoCmdEvents::ErrorEvent, Failed(ticket)));
    return ticket;
  }

  std::int32_t SetVariable(TextView name, TextView value) override {
    auto command = Create<OrvaForm::CCmdFactory>()->DoSetVar(u"", name, value);
    if (!command) return Refused("set the variable " + ToUtf8(name));
    const auto ticket = ++tickets_;
    auto& held = held_[ticket];
    held.command = command;
    // Only a failure is connected, so a write that succeeds brings the package no answer.
    held.connections.push_back(command->On(&OrvaForm::CSetVarCmdEvents::ErrorEvent, Failed(ticket)));
    return ticket;
  }

  std::int32_t AskDialog(TextView text, const std::vector<Text>& answers) override {
    if (answers.empty() || answers.size() > 7) {
      throw OrvaForm::Error(OrvaForm::ErrorCode::InvalidArgument, "a dialog has 1 to 7 answers");
    }
    auto dialog = Create<OrvaForm::CDlgData>();
    dialog->DBModule(kPackageModule);
    dialog->DBCause(FromUtf8(set_.entries_[index_]->name));
    dialog->DBMessage(TextKey(text));
    for (const auto& answer : answers) dialog->AddAnswer(answer, false);
    auto command = Create<OrvaForm::CCmdFactory>()->DoAsyncAddDialog(dialog);
    if (!command) return Refused("show the dialog \"" + ToUtf8(text) + "\"");
    const auto ticket = ++tickets_;
    auto& held = held_[ticket];
    held.command = command;
    // The handler holds its command weakly, so that it does not keep alive the very command it is
    // connected to.
    std::weak_ptr<OrvaForm::CAsyncAddDialogCmd> weak = command;
    held.connections.push_back(command->On(&OrvaForm::CAsyncAddDialogCmdEvents::AnswerEvent, [this, ticket, weak] {
      auto asked = weak.lock();
      // The package gets the answer's number as text, so 1 arrives as u"1". A number below 0, or a
      // command already gone, becomes a failed answer instead.
      const auto answer = asked ? asked->Answer() : -1;
      if (answer < 0) {
        Answer({ticket, false, {}, u"the dialog was withdrawn"}, true);
      } else {
        Answer({ticket, true, FromUtf8(std::to_string(answer)), {}}, true);
      }
    }));
    return ticket;
  }

  void ShowMessage(OrvaForm::PackageMessageKind kind, TextView text) override {
    auto message = Create<OrvaForm::CMsgData>();
    const bool acknowledge = kind == OrvaForm::PackageMessageKind::Acknowledge;
    message->MessageType(acknowledge ? OrvaForm::eMessageTypeQuitt : OrvaForm::eMessageTypeInfo);
    message->DBModule(kPackageModule);
    message->DBCause(FromUtf8(set_.entries_[index_]->name));
    message->DBMessage(TextKey(text));
    auto command = Create<OrvaForm::CCmdFactory>()->DoAsyncAddMessage(message);
    if (!command) {
      Refused("show the message \"" + ToUtf8(text) + "\"");
      return;
    }
    // A message stays while its command is held: an info message until the
    // next one, one to acknowledge until it is acknowledged.
    if (acknowledge) {
      const auto ticket = ++tickets_;
      auto& held = held_[ticket];
      held.command = command;
      held.connections.push_back(
          command->On(&OrvaForm::CAsyncAddMessageCmdEvents::AnswerEvent, [this, ticket] { Forget(ticket); }));
    } else {
      // Replacing info_ lets go of the previous info message's command, so a package holds one
      // such message at a time.
      info_ = command;
    }
  }

  // Drops what an answered command held.
  void Release(std::int32_t ticket) { held_.erase(ticket); }

 private:
  // A command and its connections, until its answer was handed over.
  struct Held {
    // Commands of different types share this field; a shared_ptr<void> still destroys the object
    // as the type it was made with.
    std::shared_ptr<void> command;
    std::vector<OrvaForm::Connection> connections;
  };

  // The failure of a command's job, as its answer.
  std::function<void(OrvaForm::CMsgDataPtr&)> Failed(std::int32_t ticket) {
    // Makes the handler for a command's ErrorEvent. The error's message key becomes the answer's
    // text, or "failed" when there is no error object.
    return [this, ticket](OrvaForm::CMsgDataPtr& error) {
      Answer({ticket, false, {}, error ? error->DBMessage() : Text(u"failed")}, true);
    };
  }

  // Queues an answer for AfterPump. With last set, the ticket is released as well; a watch passes
  // false to keep its command.
  void Answer(OrvaForm::PackageAnswer answer, bool last) {
    // The queued call captures the set and the index, not this host: a reload destroys the host
    // while the call may still be waiting.
    auto& set = set_;
    const auto index = index_;
    const auto generation = set_.entries_[index_]->generation;
    set_.pending_.push_back([&set, index, generation, answer, last] {
      auto& entry = *set.entries_[index];
      // An answer to a package that was reloaded, removed or disabled since is dropped. A matching
      // generation also means entry.host is still the host that queued it.
      if (entry.generation != generation || !entry.Running()) return;
      // Released before the package is told, so that the command goes even if CommandAnswered
      // throws.
      if (last) entry.host->Release(answer.ticket);
      try {
        entry.Package()->CommandAnswered(answer);
      } catch (const std::exception& e) {
        set.Disable(entry, "CommandAnswered", e.what());
      } catch (...) {
        set.Disable(entry, "CommandAnswered", "an exception that is no std::exception");
      }
    });
  }
  // Releases an acknowledged message's ticket later, from the queue. Doing so in the event handler
  // would destroy the command and its connection while they are still delivering the event.
  void Forget(std::int32_t ticket) {
    auto& set = set_;
    const auto index = index_;
    const auto generation = set_.entries_[index_]->generation;
    set_.pending_.push_back([&set, index, generation, ticket] {
      auto& entry = *set.entries_[index];
      if (entry.generation == generation && entry.host) entry.host->Release(ticket);
    });
  }

  // Reports a command the factory did not make and gives ticket 0, for which no answer will come.
  std::int32_t Refused(const std::string& what) {
    set_.Report("package " + set_.entries_[index_]->name + ": the channel cannot " + what);
    return 0;
  }

  // The message database key of a package's text: one per distinct text.
  Text TextKey(TextView text) {
    auto found = textKeys_.find(Text(text));
    if (found != textKeys_.end()) return found->second;
    // For an entry named GRIPPER the first text gets GRIPPER_TEXT1 and the next distinct one
    // GRIPPER_TEXT2. Nothing is taken out of textKeys_, so its size gives an unused number.
    const Text key = FromUtf8(set_.entries_[index_]->name + "_TEXT" + std::to_string(textKeys_.size() + 1));
    set_.session_.Cell().AddMessageText(kPackageModule, key, text);
    textKeys_[Text(text)] = key;
    return key;
  }

  PackageSet& set_;
  std::size_t index_;
  std::int32_t tickets_ = 0;
  std::map<std::int32_t, Held> held_;
  std::shared_ptr<OrvaForm::CAsyncAddMessageCmd> info_;
  std::map<Text, Text> textKeys_;
};

// Turns the press of one status key into a queued KeyPressed call. Handling it at once could
// rebuild the keys and destroy this receiver in the middle of its own event.
class PackageSet::KeyReceiver : public OrvaForm::CUsrStatKeyEvents {
 public:
  KeyReceiver(PackageSet& set, std::size_t package, Text key) : set_(set), package_(package), key_(std::move(key)) {}
  void KeyDown(bool) override {
    // Copies of all that is needed, since the receiver may be gone when the call runs.
    auto& set = set_;
    const auto package = package_;
    const auto generation = set_.entries_[package_]->generation;
    const auto key = key_;
    set_.pending_.push_back([&set, package, generation, key] {
      if (set.entries_[package]->generation != generation) return;
      try {
        // Guard throws again after disabling the package. The exception must stop here, or it
        // would leave AfterPump and hold up the calls queued behind this one.
        set.Guard(package, "KeyPressed", [&key](OrvaForm::TechPackage& p) { p.KeyPressed(key); });
      } catch (const PackageFailure&) {
        // Reported and disabled already.
      }
    });
  }

 private:
  PackageSet& set_;
  std::size_t package_;
  Text key_;
};

// ---- loading ---------------------------------------------------------------------

PackageSet::PackageSet(const orvaform_cli::Session& session, PackageSetOptions options)
    : session_(session), options_(std::move(options)), loader_(options_.scratch) {
  // Everything is loaded before anything starts. A missing folder throws out of the constructor
  // here, whereas Rescan only reports it.
  for (const auto& folder : options_.folders) LoadFolder(folder);
  for (auto& entry : entries_) StartEntry(*entry);
  RebuildKeys();
  // The first load is no change to announce, so failures noted while starting are dropped from the
  // list.
  changed_.clear();
}

PackageSet::~PackageSet() {
  // Keys and queued calls refer to this set and to entries by index, so they go before the entries
  // are stopped.
  reports_.clear();
  keys_.clear();
  bars_.clear();
  pending_.clear();
  for (auto& entry : entries_) StopEntry(*entry);
}

void PackageSet::LoadFolder(const fs::path& folder) {
  // Adds entries without starting them; the constructor and Rescan do that afterwards. It is run
  // again at each check, and Known keeps a package already listed from being added twice.
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) {
    throw OrvaForm::Error(OrvaForm::ErrorCode::FileError, folder.string() + ": no packages folder");
  }
  // A folder that is a declarative package itself is that one package.
  if (OrvaForm::IsDeclarativePackage(folder)) {
    if (!Known(folder)) AddDeclarative(folder);
    return;
  }
  std::vector<fs::path> items;
  for (const auto& entry : fs::directory_iterator(folder)) items.push_back(entry.path());
  std::sort(items.begin(), items.end());
  for (const auto& item : items) {
    if (fs::is_regular_file(item, ec) && item.extension() == PluginExtension()) {
      if (!Known(item)) AddPlugin(item);
      continue;
    }
    if (!fs::is_directory(item, ec)) continue;
    // A sub-folder may hold a declarative package and plug-ins side by side; each becomes an entry
    // of its own. Plug-ins are looked for one level down and no deeper.
    if (OrvaForm::IsDeclarativePackage(item) && !Known(item)) AddDeclarative(item);
    std::vector<fs::path> plugins;
    for (const auto& inner : fs::directory_iterator(item, ec)) {
      if (inner.is_regular_file() && inner.path().extension() == PluginExtension()) plugins.push_back(inner.path());
    }
    std::sort(plugins.begin(), plugins.end());
    for (const auto& plugin : plugins) {
      if (!Known(plugin)) AddPlugin(plugin);
    }
  }
}

bool PackageSet::Known(const fs::path& file) const {
  // Removed entries do not count, so a package that comes back gets a new entry at a new index.
  return std::any_of(entries_.begin(), entries_.end(),
                     [&file](const auto& e) { return !e->removed && e->file == file; });
}

void PackageSet::AddDeclarative(const fs::path& folder) {
  auto entry = std::make_unique<Entry>();
  // The folder's name serves until StartEntry learns the name the package gives itself.
  entry->name = fs::absolute(folder).lexically_normal().filename().string();
  entry->kind = "declarative";
  entry->file = folder;
  entry->generation = nextGeneration_++;
  ReadDeclarative(*entry);
  entries_.push_back(std::move(entry));
}

void PackageSet::ReadDeclarative(Entry& entry) {
  // Taken before the files are read: a file saved during the read then differs from this signature
  // at the next check and is read again.
  entry.signature = FolderSignature(entry.file);
  entry.findings.clear();
  try {
    entry.declarative = OrvaForm::ReadDeclarativePackage(entry.file, &entry.findings);
    entry.state = "running";
    entry.problem.clear();
  } catch (const std::exception& e) {
    // A broken package is listed with its findings; the others load.
    entry.state = "refused";
    entry.problem = e.what();
    // A failure without a finding gets one, so that the package's status still gives the reason.
    if (entry.findings.empty()) entry.findings.push_back({"", true, e.what()});
  }
  // The terminal hears every finding, as "orvaform check" prints it; a
  // refused package reaches the message window too.
  if (options_.log) {
    for (const auto& finding : entry.findings) options_.log(finding.text);
  }
  if (entry.state == "refused") Report("package " + entry.name + " refused: " + entry.problem);
}

void PackageSet::AddPlugin(const fs::path& file) {
  auto entry = std::make_unique<Entry>();
  entry->name = file.stem().string();
  entry->kind = "plug-in";
  entry->file = file;
  // As with the signature, the stamp is taken before loading, so a write during the load is
  // noticed later.
  entry->stamp = StampOf(file);
  entry->generation = nextGeneration_++;
  try {
    entry->plugin = loader_.Load(file);
  } catch (const PluginError& e) {
    entry->state = "refused";
    entry->problem = e.what();
    entry->findings.push_back({"", true, e.what()});
    Report("package " + entry->name + " refused: " + e.what());
  }
  // A refused plug-in is kept in the list too. Its file stays watched, and a rebuild brings it in
  // through Reload.
  entries_.push_back(std::move(entry));
}

void PackageSet::StartEntry(Entry& entry) {
  auto* package = entry.Package();
  // A refused entry has no package and keeps its state and problem.
  if (!package) return;
  const auto index = static_cast<std::size_t>(
      std::find_if(entries_.begin(), entries_.end(), [&entry](const auto& e) { return e.get() == &entry; }) -
      entries_.begin());
  // The host must exist before Start, which receives it and may already start commands through it.
  entry.host = std::make_unique<PackageHostImpl>(*this, index);
  entry.state = "running";
  entry.problem.clear();
  try {
    const std::string name = ToUtf8(package->Name());
    // The package's own name replaces the one taken from its file, unless it is empty.
    if (!name.empty()) entry.name = name;
    package->Start(*entry.host);
    // Commands are read this once for each start, while the keys are read again after guarded
    // calls and in AfterPump.
    entry.commands = package->Commands();
    entry.keys = package->StatusKeys();
  } catch (const std::exception& e) {
    Disable(entry, "Start", e.what());
  } catch (...) {
    Disable(entry, "Start", "an exception that is no std::exception");
  }
}

void PackageSet::StopEntry(Entry& entry) {
  // Running is not asked, so a disabled package gets its Stop as well. An exception is reported
  // and the teardown goes on.
  if (auto* package = entry.Package(); package && entry.host) {
    try {
      package->Stop();
    } catch (const std::exception& e) {
      Report("package " + entry.name + " failed in Stop: " + e.what());
    } catch (...) {
      Report("package " + entry.name + " failed in Stop");
    }
  }
  // The host outlives Stop, which may still use it, and takes the held commands with it. Only then
  // does the package go, and the plug-in last. Generation and state are left to the caller.
  entry.host.reset();
  if (entry.plugin) entry.plugin->DropPackage();
  entry.declarative.reset();
  entry.plugin.reset();
}

void PackageSet::Disable(Entry& entry, const char* call, const std::string& message) {
  entry.state = "disabled";
  entry.problem = std::string("failed in ") + call + ": " + message;
  // The new number makes answers and key presses already queued for the package fall through. All
  // entries draw from one counter, so a number is not given out twice.
  entry.generation = nextGeneration_++;
  entry.commands.clear();
  entry.keys.clear();
  Report("package " + entry.name + " " + entry.problem + "; it is disabled until it is rebuilt");
  changed_.push_back(entry.name);
  ++generation_;
  // Its keys go; the package itself stays until it is rebuilt or the
  // pendant ends, so that what is on the stack above keeps its objects.
  pending_.push_back([this] { RebuildKeys(); });
}

void PackageSet::Reload(Entry& entry) {
  // The old package is stopped and unloaded before the new one runs.
  const auto name = entry.name;
  StopEntry(entry);
  // Stamped before the load and kept even if it is refused, so a broken build is tried once and
  // then left until the file changes again.
  entry.stamp = StampOf(entry.file);
  entry.generation = nextGeneration_++;
  try {
    entry.plugin = loader_.Load(entry.file);
  } catch (const PluginError& e) {
    entry.state = "refused";
    entry.problem = e.what();
    entry.findings = {{"", true, e.what()}};
    entry.commands.clear();
    entry.keys.clear();
    Report("package " + name + " refused after its rebuild: " + e.what());
    changed_.push_back(name);
    return;
  }
  StartEntry(entry);
  entry.findings.clear();
  // If Start failed, Disable has reported that already and the package is not running.
  if (entry.Running()) Report("package " + entry.name + " was rebuilt and is loaded again");
  // The old name is announced, since StartEntry may have given the entry another.
  changed_.push_back(name);
}

void PackageSet::ReloadDeclarative(Entry& entry) {
  StopEntry(entry);
  entry.generation = nextGeneration_++;
  ReadDeclarative(entry);
  // After a refusal the old commands and keys remain in the entry, but FindCommand, Commands and
  // RebuildKeys pass over an entry that is not running.
  if (entry.declarative) StartEntry(entry);
  changed_.push_back(entry.name);
}

bool PackageSet::Rescan() {
  bool changed = false;
  std::error_code ec;
  for (auto& entry : entries_) {
    if (entry->removed || fs::exists(entry->file, ec)) continue;
    StopEntry(*entry);
    // Erasing the entry would shift the indexes behind it, which hosts, keys and callers hold.
    entry->removed = true;
    entry->generation = nextGeneration_++;
    changed_.push_back(entry->name);
    changed = true;
  }
  // New entries are added at the end, so those from this index on are the ones still to be
  // started.
  const auto before = entries_.size();
  for (const auto& folder : options_.folders) {
    try {
      LoadFolder(folder);
    } catch (const std::exception& e) {
      // A folder that stays missing fails at each check; comparing with the last problem keeps it
      // from filling the message window.
      if (folderProblem_ != e.what()) Report(e.what());
      folderProblem_ = e.what();
    }
  }
  // This runs even if LoadFolder threw halfway, so the entries it had added by then are started
  // too.
  for (std::size_t i = before; i < entries_.size(); ++i) {
    StartEntry(*entries_[i]);
    changed_.push_back(entries_[i]->name);
    changed = true;
  }
  return changed;
}

void PackageSet::Report(const std::string& text) {
  if (options_.log) options_.log(text);
  // Into the message window as well, where the operator works.
  auto message = Create<OrvaForm::CMsgData>();
  message->MessageType(OrvaForm::eMessageTypeQuitt);
  message->DBModule(kPackageModule);
  message->DBCause(u"packages");
  // Each report gets a key of its own, such as PACKAGE_REPORT1, because the text differs each
  // time.
  const Text key = FromUtf8("PACKAGE_REPORT" + std::to_string(++reportCount_));
  session_.Cell().AddMessageText(kPackageModule, key, FromUtf8(text));
  message->DBMessage(key);
  // The message stays until the operator acknowledges it, while its
  // command is held; the oldest reports go when there are many.
  if (auto command = Create<OrvaForm::CCmdFactory>()->DoAsyncAddMessage(message)) reports_.push_back(command);
  // The 33rd report pushes out the oldest, and with it the command that kept its message up.
  if (reports_.size() > kMaxReports) reports_.pop_front();
}

// ---- calls into packages ---------------------------------------------------------

PackageSet::Entry& PackageSet::Running(std::size_t p) const {
  if (p >= entries_.size() || !entries_[p]->Running()) {
    throw PackageFailure("the package " + (p < entries_.size() ? entries_[p]->name : std::string("?")) +
                         " is not running");
  }
  return *entries_[p];
}

template <class Call>
auto PackageSet::Guard(std::size_t p, const char* name, Call&& call)
    -> decltype(call(std::declval<OrvaForm::TechPackage&>())) {
  // The one path for most calls into a package. After the call it reads the keys again, as the
  // call may have changed them, and shows the new values. Whatever the package throws disables it
  // and reaches the caller as PackageFailure.
  auto& entry = Running(p);
  std::string failure;
  try {
    if constexpr (std::is_void_v<decltype(call(*entry.Package()))>) {
      call(*entry.Package());
      entry.keys = entry.Package()->StatusKeys();
      RefreshKeys();
      return;
    } else {
      auto result = call(*entry.Package());
      entry.keys = entry.Package()->StatusKeys();
      RefreshKeys();
      return result;
    }
  } catch (const PackageFailure&) {
    // A PackageFailure is passed on as it is, without disabling this package for it.
    throw;
  } catch (const std::exception& e) {
    failure = e.what();
  } catch (...) {
    failure = "an exception that is no std::exception";
  }
  Disable(entry, name, failure);
  throw PackageFailure("package " + entry.name + " " + entry.problem + "; it is disabled");
}

std::shared_ptr<OrvaForm::CInlineForm> PackageSet::NewForm(std::size_t p, TextView formKey) {
  auto form = Guard(p, "NewForm", [formKey](OrvaForm::TechPackage& package) { return package.NewForm(formKey); });
  // A null form counts as a failure of the package just as an exception does, so callers get a
  // form or a PackageFailure.
  if (!form) {
    Disable(*entries_[p], "NewForm", "it made no form");
    throw PackageFailure("package " + entries_[p]->name + " made no form; it is disabled");
  }
  return form;
}

std::shared_ptr<OrvaForm::CInlineForm> PackageSet::OpenForm(std::size_t p, TextView formKey, TextView line) {
  auto& entry = Running(p);
  std::shared_ptr<OrvaForm::CInlineForm> form;
  try {
    // Guard is not used here because it would disable the package for an OrvaForm::Error, which in
    // this call must reach the caller untouched.
    form = entry.Package()->OpenForm(formKey, line);
  } catch (const OrvaForm::Error&) {
    throw;  // a line the form cannot read: the caller's refusal, no fault of the package
  } catch (const std::exception& e) {
    Disable(entry, "OpenForm", e.what());
    throw PackageFailure("package " + entry.name + " " + entry.problem + "; it is disabled");
  }
  if (!form) {
    Disable(entry, "OpenForm", "it made no form");
    throw PackageFailure("package " + entry.name + " made no form; it is disabled");
  }
  return form;
}

void PackageSet::ValueChanged(std::size_t p, OrvaForm::CInlineForm& form, const Text& answer, std::int32_t flags) {
  Guard(p, "ValueChanged", [&](OrvaForm::TechPackage& package) { package.ValueChanged(form, answer, flags); });
}

std::optional<Text> PackageSet::CheckAccept(std::size_t p, OrvaForm::CInlineForm& form) {
  auto refusal = Guard(p, "CheckAccept", [&](OrvaForm::TechPackage& package) { return package.CheckAccept(form); });
  // The operator reads the refusal where the messages are, too.
  if (refusal) Running(p).host->ShowMessage(OrvaForm::PackageMessageKind::Info, *refusal);
  return refusal;
}

std::vector<Text> PackageSet::FoldCode(std::size_t p, OrvaForm::CInlineForm& form) {
  return Guard(p, "FoldCode", [&](OrvaForm::TechPackage& package) { return package.FoldCode(form); });
}

std::optional<PackageSet::Found> PackageSet::FindCommand(const std::string& name) const {
  const std::string wanted = LowerCopy(name);
  for (std::size_t p = 0; p < entries_.size(); ++p) {
    if (!entries_[p]->Running()) continue;
    for (const auto& command : entries_[p]->commands) {
      // The name may be the form key or the keyword, in upper or lower case. The first match in
      // entry order wins when packages share one.
      if (LowerCopy(ToUtf8(command.formKey)) == wanted || LowerCopy(ToUtf8(command.keyword)) == wanted) {
        // The generation goes along so that a caller can compare it with Generation later and
        // notice a reload.
        return Found{p, entries_[p]->generation, command};
      }
    }
  }
  return std::nullopt;
}

std::vector<std::pair<std::string, OrvaForm::PackageCommand>> PackageSet::Commands() const {
  std::vector<std::pair<std::string, OrvaForm::PackageCommand>> all;
  for (const auto& entry : entries_) {
    if (!entry->Running()) continue;
    for (const auto& command : entry->commands) all.emplace_back(entry->name, command);
  }
  return all;
}

std::uint64_t PackageSet::Generation(std::size_t package) const {
  return package < entries_.size() ? entries_[package]->generation : 0;
}

std::string PackageSet::Name(std::size_t package) const {
  return package < entries_.size() ? entries_[package]->name : std::string();
}

// ---- status keys -----------------------------------------------------------------

void PackageSet::RebuildKeys() {
  // Makes all key objects anew and destroys the old ones with their receivers, so this must not
  // run from inside a key's event.
  keys_.clear();
  bars_.clear();
  for (std::size_t p = 0; p < entries_.size(); ++p) {
    const auto& entry = *entries_[p];
    if (!entry.Running()) continue;
    OrvaForm::CUsrStatKeyBarPtr bar;
    std::int16_t slot = 0;
    for (const auto& definition : entry.keys) {
      KeyObject object{p, definition.name, Create<OrvaForm::CUsrStatKey>(), nullptr};
      object.receiver = std::make_shared<KeyReceiver>(*this, p, definition.name);
      object.key->Connect(object.receiver);
      object.key->Create(definition.name, u"", definition.text, u"");
      if (!definition.picture.empty()) {
        OrvaForm::Picture::Bytes bytes(definition.picture.begin(), definition.picture.end());
        object.key->Picture(Create<OrvaForm::Picture>(std::move(bytes), Text(u"svg")));
      }
      object.key->BottomText(definition.bottom);
      object.key->Enable(definition.enabled);
      // A bar belongs to one package and takes its first key on creation, so slot goes on from 1.
      // With six keys the first bar gets one on creation and three in slots 1 to 3; the fifth key
      // opens a second bar and the sixth takes its slot 1.
      if (!bar || slot == 4) {
        bar = Create<OrvaForm::CUsrStatKeyBar>();
        bar->Create(FromUtf8(entry.name), object.key);
        bars_.push_back(bar);
        slot = 1;
      } else {
        bar->Item(slot++, object.key);
      }
      keys_.push_back(std::move(object));
    }
  }
}

void PackageSet::RefreshKeys() {
  for (auto& object : keys_) {
    const auto& keys = entries_[object.package]->keys;
    // Matched by name, so only bottom text, text and enabled state follow the package. Keys added
    // or dropped while it runs do not change the key objects here.
    auto found = std::find_if(keys.begin(), keys.end(), [&object](const auto& k) { return k.name == object.name; });
    if (found == keys.end()) continue;
    if (object.key->BottomText() != found->bottom) object.key->BottomText(found->bottom);
    if (object.key->CenterText() != found->text) object.key->CenterText(found->text);
    if (object.key->Enable() != found->enabled) object.key->Enable(found->enabled);
  }
}

bool PackageSet::PressKey(const std::string& name) {
  for (auto& object : keys_) {
    // When packages share a key name, the first running one in entry order gets the press.
    if (ToUtf8(object.name) != name || !entries_[object.package]->Running()) continue;
    if (!object.key->Enable()) throw PackageFailure("the key " + name + " is disabled");
    auto key = object.key;  // the press may rebuild the keys
    key->FireEvent(OrvaForm::EVNT_USKB_KEY_DOWN, true);
    key->FireEvent(OrvaForm::EVNT_USKB_KEY_UP, true);
    // Runs the KeyPressed call that KeyReceiver queued. keys_ may be rebuilt by it, so the loop
    // must not go on afterwards.
    AfterPump();
    return true;
  }
  return false;
}

// ---- between requests ------------------------------------------------------------

std::vector<std::string> PackageSet::AfterPump() {
  while (!pending_.empty()) {
    // The call is taken out of the queue before it runs, since it may queue more; those run in
    // this same loop.
    auto call = std::move(pending_.front());
    pending_.pop_front();
    call();
  }
  for (auto& entry : entries_) {
    if (entry->Running()) {
      try {
        // Answers and presses handled above may have changed a package's keys; the closing
        // RefreshKeys shows the values read here.
        entry->keys = entry->Package()->StatusKeys();
      } catch (const std::exception& e) {
        Disable(*entry, "StatusKeys", e.what());
      }
    }
  }
  const auto now = std::chrono::steady_clock::now();
  if (now - lastCheck_ >= kReloadCheck) {
    lastCheck_ = now;
    bool reloaded = Rescan();
    for (auto& entry : entries_) {
      if (entry->removed) continue;
      if (entry->kind == "declarative") {
        // Declarative files need no wait for a steady stamp: a half-saved one is at worst refused,
        // and the next change to the folder reads it again.
        if (FolderSignature(entry->file) == entry->signature) continue;
        ReloadDeclarative(*entry);
        reloaded = true;
        continue;
      }
      if (entry->kind != "plug-in") continue;
      const auto stamp = StampOf(entry->file);
      // An empty file is one just created by a build and not yet written, so it is left for a
      // later check.
      if (stamp == entry->stamp || stamp.size == 0) continue;
      // A file still being written changes between two checks.
      if (!(stamp == entry->seen)) {
        // A build found at one check is only noted. If the next check, at least 300 ms later, sees
        // the same stamp, it is loaded; if the file has grown, the wait begins again.
        entry->seen = stamp;
        continue;
      }
      Reload(*entry);
      reloaded = true;
    }
    if (reloaded) {
      ++generation_;
      pending_.push_back([this] { RebuildKeys(); });
    }
  }
  // The queue is emptied once more so that rebuilt keys and work queued by starting packages take
  // effect in this call, not the next.
  while (!pending_.empty()) {
    auto call = std::move(pending_.front());
    pending_.pop_front();
    call();
  }
  RefreshKeys();
  // Hands the names over and leaves the list empty, so a change is returned once.
  return std::exchange(changed_, {});
}

std::vector<PackageStatus> PackageSet::Status() const {
  std::vector<PackageStatus> all;
  for (const auto& entry : entries_) {
    if (entry->removed) continue;
    // A refused or disabled package stays in the list with its problem and findings; only removed
    // ones are left out.
    all.push_back({entry->name, entry->kind, entry->file.string(), entry->Running() ? "running" : entry->state,
                   entry->problem, entry->findings});
  }
  return all;
}

}  // namespace orvaform_pendant
