/*
 * Answers the program editor's reads, writes, touch-ups and declaration inserts. A name is first
 * split into module and variable name, and the cell then evaluates or assigns that pair. A change
 * the cell accepts goes on to the data file, and when the file cannot be written the cell gets its
 * old value back, so the two stay in step. The variables a program directory put into the cell are
 * remembered, so that opening another one can take them out again. Out flags are cleared first and
 * set only when the whole operation has succeeded.
 */
#include "simulator/VirtualHost.h"

#include "OrvaForm/CTools.h"
#include "OrvaForm/Error.h"

namespace OrvaForm {

namespace {

constexpr char16_t kDataPath[] = u"$DATAPATH[]";
constexpr std::int32_t kInsertMode = 2;

// Blanks go both outside and inside the quotes, and only one pair of quotes is removed. A lone
// quote character stays, because the size check asks for two.
Text Unquoted(TextView text) {
  Text t = TrimBlanks(text);
  if (t.size() >= 2 && t.front() == kQuote && t.back() == kQuote) t = TrimBlanks(TextView(t).substr(1, t.size() - 2));
  return t;
}

// A module written as a Windows file path becomes the controller's module
// name ("C:\ORC\R1\Program\prog.src" -> "/R1/PROG.SRC").
Text ControllerModule(TextView module) {
  // Text without a backslash passes unchanged, so "/R1/PROG" stays as it is and an empty module
  // stays empty.
  if (module.find(u'\\') == TextView::npos) return Text(module);
  return SharedTools()->GetVexoName(module);
}

bool StartsWithNoCase(TextView text, TextView prefix) {
  return text.size() >= prefix.size() && EqualsNoCase(text.substr(0, prefix.size()), prefix);
}

}  // namespace

VirtualHost::VirtualHost(std::shared_ptr<VirtualCell> cell)
    : cell_(cell ? std::move(cell) : std::make_shared<VirtualCell>()) {}

void VirtualHost::CheckHealthy() const {
  if (failing_) throw Error(ErrorCode::HostFailure, "the host object failed (as asked)");
}

// A data path that cannot be evaluated gives "", and Split then leaves plain names without a
// module.
Text VirtualHost::DataPath() const {
  const Evaluation e = cell_->Evaluate(u"", kDataPath);
  return e.ok ? Unquoted(e.value) : Text();
}

VirtualHost::Target VirtualHost::Split(TextView name) const {
  const Text t = TrimBlanks(name);
  // Only a slash before the first bracket, brace, parenthesis or quote separates the module, so
  // one inside an index or a string is left alone. "/R1/PROG/XP1" splits at its last slash into
  // "/R1/PROG" and "XP1"; "/R1/PROG/A[1/2]" still gives the name "A[1/2]".
  const auto stop = t.find_first_of(u"[{(\"");
  const auto slash = t.rfind(u'/', stop == Text::npos ? Text::npos : stop);
  if (slash == Text::npos) return Target{ControllerModule(DataPath()), t};
  return Target{ControllerModule(TextView(t).substr(0, slash)), TrimBlanks(TextView(t).substr(slash + 1))};
}

namespace {

VariableDecl MakeDecl(const ProgramFile& file, const ProgramDeclaration& d) {
  VariableDecl decl;
  // Global declarations and everything in a system file get an empty module; the rest belong to
  // the module of their file.
  decl.module = d.global || file.systemFile ? Text() : file.module;
  decl.name = d.name;
  decl.type = d.type;
  decl.value = d.value;
  decl.initialized = d.hasValue;
  decl.file = file.place;
  decl.readOnly = d.constant;
  return decl;
}

}  // namespace

// A refused declaration is reported as a ParseError with file and line in front. Names are added
// to declared only after the cell took them; the trial run passes null because its cell is thrown
// away.
void VirtualHost::DeclareFile(VirtualCell& cell, const ProgramFile& file,
                              std::vector<std::pair<Text, Text>>* declared) const {
  for (const ProgramDeclaration& d : file.declarations) {
    VariableDecl decl = MakeDecl(file, d);
    try {
      cell.Declare(decl);
    } catch (const Error& e) {
      throw Error(ErrorCode::ParseError,
                  file.relative + u":" + FromAscii(std::to_string(d.line)) + u": " + e.Message());
    }
    if (declared) declared->emplace_back(decl.module, decl.name);
  }
}

void VirtualHost::OpenProgramDirectory(const std::filesystem::path& root) {
  ProgramDirectory programs = ProgramDirectory::Open(root);
  {
    VirtualCell scratch;  // every value is checked before the shared cell changes
    for (const ProgramFile& file : programs.Files()) DeclareFile(scratch, file, nullptr);
  }
  // The old directory's variables must go first: opening the same directory again declares the
  // same names once more.
  for (const auto& [module, name] : declared_) cell_->Undeclare(module, name);
  declared_.clear();
  for (const ProgramFile& file : programs.Files()) DeclareFile(*cell_, file, &declared_);
  programs_ = std::move(programs);
}

bool VirtualHost::DeclarationPlace(TextView argument, Text& answer) const {
  const Target target = Split(Unquoted(argument));
  const Text place = cell_->DeclarationPlace(target.module, target.name);
  if (place.empty()) return false;
  const Text dataPath = DataPath();
  // Both places are reduced to their module before comparing, so the file extension does not
  // matter. With data path "/R1/PROG.SRC", a variable declared in "/R1/PROG.DAT" is answered as
  // "/R1/PROG.SRC".
  const bool ownModule = !dataPath.empty() &&
                         ProgramDirectory::ModuleOf(place) == ProgramDirectory::ModuleOf(ControllerModule(dataPath));
  answer = Text(1, kQuote) + (ownModule ? dataPath : place) + Text(1, kQuote);
  return true;
}

// When valid comes back false, value still holds what the caller passed in.
void VirtualHost::ReadVariable(TextView expression, Text& value, TextView, bool& valid) {
  CheckHealthy();
  valid = false;
  const Text expr = TrimBlanks(expression);
  constexpr TextView kDeclPlace = u"GET_DECL_PLACE(";
  if (StartsWithNoCase(expr, kDeclPlace) && expr.back() == u')') {
    Text answer;
    // Cuts out what lies between the parentheses: GET_DECL_PLACE("XP1") has 21 characters, less 15
    // for the prefix and 1 for the closing one, which leaves the 5 of "XP1" with its quotes.
    valid = DeclarationPlace(TextView(expr).substr(kDeclPlace.size(), expr.size() - kDeclPlace.size() - 1), answer);
    if (valid) value = std::move(answer);
    return;
  }
  const Target target = Split(expr);
  const Evaluation e = cell_->Evaluate(target.module, target.name);
  valid = e.ok;
  if (valid) value = e.value;
}

// Call this after the cell has taken the new value, since that value is read back from the cell
// for the file.
void VirtualHost::Persist(const Target& target, const Text& oldValue) {
  if (!programs_) return;
  const ProgramFile* file = nullptr;
  const ProgramDeclaration* d = programs_->Find(target.module, target.name, &file);
  // Nothing is written unless the variable stands in a data file and the cell's own declaration
  // comes from that same file; a variable of the same name declared elsewhere must not change it.
  if (!d || !file || file->kind != ProgramFile::Kind::Data ||
      file->place != cell_->DeclarationPlace(target.module, target.name))
    return;
  try {
    programs_->WriteValue(file->place, d->name, cell_->Value(target.module, target.name));
  } catch (...) {
    cell_->SetValue(target.module, target.name, oldValue);
    throw;
  }
}

void VirtualHost::WriteVariable(TextView name, TextView value, bool& written) {
  CheckHealthy();
  written = false;
  const Target target = Split(name);
  // Evaluating first rejects an unknown name and also keeps the old value that Persist needs for
  // restoring.
  const Evaluation before = cell_->Evaluate(target.module, target.name);
  if (!before.ok) return;
  if (cell_->Assign(target.module, target.name, value)) return;  // the controller refused
  Persist(target, before.value);
  written = true;
}

void VirtualHost::TouchUpPoint(TextView pointPath, Text& newPosition, Text& oldPosition, TextView tool, TextView base,
                               TextView ipoMode, bool& touched) {
  CheckHealthy();
  touched = false;
  const Target target = Split(pointPath);
  const Evaluation point = cell_->Evaluate(target.module, target.name);
  if (!point.ok) return;
  Text position;
  try {
    const CellFrame toolFrame = cell_->FrameOf(target.module, tool, u"$TOOL");
    const CellFrame baseFrame = cell_->FrameOf(target.module, base, u"$BASE");
    Text mode = TrimBlanks(ipoMode);
    // An empty mode means the one currently set in the cell.
    if (mode.empty()) mode = cell_->Value(u"", u"$IPO_MODE");
    position = cell_->PositionValue(cell_->TypeOf(target.module, target.name), cell_->Axes(), toolFrame, baseFrame,
                                    VirtualCell::IsExternalTcp(mode));
  } catch (const Error&) {
    return;  // a tool or base that names no frame, or a point that is no position
  }
  if (cell_->Assign(target.module, target.name, position)) return;
  Persist(target, point.value);
  // The out positions are filled only after the file step, so a refused or failed touch-up leaves
  // them alone. The new position is read back as the cell stored it.
  oldPosition = point.value;
  newPosition = cell_->Value(target.module, target.name);
  touched = true;
}

void VirtualHost::VariableExists(TextView name, bool& exists) {
  CheckHealthy();
  const Target target = Split(name);
  exists = cell_->IsDeclared(target.module, target.name);
}

void VirtualHost::InsertDeclaration(TextView dataFile, std::int32_t mode, TextView declaration, bool& inserted) {
  CheckHealthy();
  inserted = false;
  if (mode != kInsertMode)
    throw Error(ErrorCode::InvalidArgument, "declarations are inserted with mode 2 only, not " + std::to_string(mode));
  if (!programs_) throw Error(ErrorCode::InvalidArgument, "no program directory is open");
  const ProgramFile* file = programs_->FindFile(dataFile);
  if (!file || file->kind != ProgramFile::Kind::Data)
    throw Error(ErrorCode::InvalidArgument, u"there is no data file " + Text(dataFile) + u" in the program directory");
  const std::vector<ProgramDeclaration> items = ProgramDirectory::ParseDeclarationLine(declaration);
  // The names are all checked before anything changes: if one exists already, the whole line is
  // turned down.
  for (const ProgramDeclaration& d : items)
    if (cell_->IsDeclared(MakeDecl(*file, d).module, d.name)) return;

  // Collects what this call declared. If the second name of a line or the file write fails with an
  // Error, the first name is taken out of the cell again.
  std::vector<std::pair<Text, Text>> declared;
  try {
    for (const ProgramDeclaration& d : items) {
      VariableDecl decl = MakeDecl(*file, d);
      cell_->Declare(decl);
      declared.emplace_back(decl.module, decl.name);
    }
    programs_->InsertDeclaration(file->relative, declaration);
  } catch (const Error& e) {
    for (const auto& [module, name] : declared) cell_->Undeclare(module, name);
    // A bad type or value is the caller's mistake here, so it becomes InvalidArgument with the
    // declaration quoted; other errors pass on unchanged.
    if (e.Code() == ErrorCode::TypeMismatch || e.Code() == ErrorCode::ParseError)
      throw Error(ErrorCode::InvalidArgument, u"the declaration " + Text(declaration) + u" is refused: " + e.Message());
    throw;
  }
  // Joining the directory's list makes the next OpenProgramDirectory remove these variables too.
  declared_.insert(declared_.end(), declared.begin(), declared.end());
  inserted = true;
}

void VirtualHost::IsInlineFormOpen(bool& open) {
  CheckHealthy();
  open = inlineFormOpen_;
}

void VirtualHost::NotifyHost(std::int32_t code, Text&) {
  CheckHealthy();
  // Must come before the trimming below, where a limit of 0 minus 1 would wrap around.
  if (notificationLimit_ == 0) return;
  // Makes room for one more: with limit 3 and 3 codes stored, the last 2 stay and the new code is
  // the third.
  if (notifications_.size() >= notificationLimit_)
    notifications_.erase(notifications_.begin(),
                         notifications_.end() - static_cast<std::ptrdiff_t>(notificationLimit_ - 1));
  notifications_.push_back(code);
}

void VirtualHost::NotificationLimit(std::size_t limit) {
  notificationLimit_ = limit;
  // Lowering the limit drops the oldest codes at once: 6 stored codes and a limit of 4 lose the
  // first 2, and a limit of 0 empties the list.
  if (notifications_.size() > notificationLimit_)
    notifications_.erase(notifications_.begin(),
                         notifications_.end() - static_cast<std::ptrdiff_t>(notificationLimit_));
}

}  // namespace OrvaForm
