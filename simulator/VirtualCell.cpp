#include "simulator/VirtualCell.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>

#include "OrvaForm/Error.h"
#include "OrvaForm/MessageDatabase.h"
#include "OrvaForm/Variant.h"

namespace OrvaForm {

namespace {

constexpr std::int16_t kMaxJob = std::numeric_limits<std::int16_t>::max();
constexpr char16_t kKeySeparator = u'\n';

Text Upper(TextView text) { return ToUpper(TrimBlanks(text)); }

bool IsStructureType(TextView upperType) {
  static const TextView kTypes[] = {u"POS", u"E6POS", u"FRAME", u"AXIS", u"E6AXIS"};
  return std::find(std::begin(kTypes), std::end(kTypes), upperType) != std::end(kTypes);
}

// Brings a value into the form the controller prints for its type; nullopt
// when the type does not take it.
std::optional<Text> NormaliseValue(TextView type, TextView value) {
  const Text upperType = Upper(type);
  const Text trimmed = TrimBlanks(value);
  try {
    if (upperType == u"INT") {
      const double d = ParseNumber(trimmed);
      if (d != std::floor(d) || d < std::numeric_limits<std::int32_t>::min() ||
          d > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
      return FromAscii(std::to_string(static_cast<std::int32_t>(d)));
    }
    if (upperType == u"REAL") return FormatDouble(ParseNumber(trimmed));
  } catch (const Error&) {
    return std::nullopt;
  }
  if (upperType == u"BOOL") {
    const Text upper = ToUpper(trimmed);
    if (upper == u"TRUE" || upper == u"FALSE") return upper;
    return std::nullopt;
  }
  if (IsStructureType(upperType)) {
    if (trimmed.size() < 2 || trimmed.front() != u'{' || trimmed.back() != u'}') return std::nullopt;
    return trimmed;
  }
  return Text(value);
}

// "\"NAME\"" -> "NAME": the argument of the declaration functions.
Text QuotedArgument(TextView args) {
  Text a = TrimBlanks(args);
  if (a.size() >= 2 && a.front() == kQuote && a.back() == kQuote) a = a.substr(1, a.size() - 2);
  return a;
}

Text JoinTexts(const TextArray& items, TextView separator) {
  Text out;
  bool first = true;
  for (const Text& t : items) {
    if (!first) out += separator;
    out += t;
    first = false;
  }
  return out;
}

bool MatchesKey(TextView ruleKey, TextView key) { return ruleKey.empty() || EqualsNoCase(ruleKey, key); }

Text Number(std::int64_t n) { return FromAscii(std::to_string(n)); }

}  // namespace

void CellMessage::AddParam(TextView text, bool dbKey) {
  params.Append(Text(text));
  dbParams.Append(dbKey);
}

void CellMessage::AddAnswer(TextView text, bool dbKey) {
  answers.Append(Text(text));
  dbAnswers.Append(dbKey);
}

VirtualCell::VirtualCell() {
  AddBuiltinTexts();
  AddBuiltinFunctions();
  AddGeometryFunctions();
  Preload();
}

// ---- variables ----------------------------------------------------------

Text VirtualCell::ModuleKey(TextView module) {
  Text key = Upper(module);
  while (!key.empty() && key.back() == u'/') key.pop_back();
  const auto slash = key.rfind(u'/');
  const auto dot = key.rfind(u'.');
  if (dot != Text::npos && (slash == Text::npos || dot > slash)) key.erase(dot);
  return key;
}

Text VirtualCell::VariableKey(TextView module, TextView name) {
  return ModuleKey(module) + kKeySeparator + Upper(name);
}

const VirtualCell::Variable* VirtualCell::Resolve(TextView module, TextView name) const {
  return const_cast<VirtualCell*>(this)->Resolve(module, name);
}

std::pair<Text, Text> VirtualCell::SplitModulePath(TextView module, TextView name) {
  Text rest = TrimBlanks(name);
  Text mod(module);
  // A module path in front of the name: "/R1/PROG.SRC/VARTYPE(...)", "/R1/PROG/COUNT".
  if (!rest.empty() && rest.front() == u'/') {
    const auto stop = rest.find_first_of(u"([\"");
    const auto slash = rest.rfind(u'/', stop);
    if (slash != Text::npos && slash > 0) mod = rest.substr(0, slash);
    if (slash != Text::npos) rest = TrimBlanks(rest.substr(slash + 1));
  }
  return {std::move(mod), std::move(rest)};
}

VirtualCell::Variable* VirtualCell::Resolve(TextView module, TextView name) {
  auto [mod, plain] = SplitModulePath(module, name);
  if (plain.empty()) return nullptr;
  if (!ModuleKey(mod).empty()) {
    auto it = variables_.find(VariableKey(mod, plain));
    if (it != variables_.end()) return &it->second;
  }
  auto it = variables_.find(VariableKey(u"", plain));
  return it == variables_.end() ? nullptr : &it->second;
}

Text VirtualCell::ReadValue(const Variable& v) const { return v.get ? v.get() : v.decl.value; }

void VirtualCell::Declare(VariableDecl decl) {
  decl.name = TrimBlanks(decl.name);
  decl.type = Upper(decl.type);
  if (decl.name.empty()) throw Error(ErrorCode::InvalidArgument, "a variable needs a name");
  if (decl.type.empty()) throw Error(ErrorCode::InvalidArgument, u"variable " + decl.name + u" needs a type");
  if (decl.initialized) {
    auto value = NormaliseValue(decl.type, decl.value);
    if (!value)
      throw Error(ErrorCode::TypeMismatch, u"value " + decl.value + u" does not fit type " + decl.type);
    decl.value = *value;
  } else {
    decl.value.clear();
  }
  const Text moduleKey = ModuleKey(decl.module);
  if (decl.file.empty()) decl.file = moduleKey.empty() ? Text(u"/R1/$CONFIG.DAT") : moduleKey + u".DAT";
  const Text key = VariableKey(decl.module, decl.name);
  Variable& slot = variables_[key];
  slot = Variable{std::move(decl), {}, {}};
  NotifyWatches(slot);
}

void VirtualCell::DefineComputed(ComputedVariable variable) {
  VariableDecl decl;
  decl.module = variable.module;
  decl.name = TrimBlanks(variable.name);
  decl.type = Upper(variable.type);
  decl.file = variable.file;
  decl.readOnly = !variable.set;
  if (decl.name.empty() || !variable.get) throw Error(ErrorCode::InvalidArgument, "a computed variable needs a name and a getter");
  if (decl.file.empty()) decl.file = u"/R1/$CONFIG.DAT";
  const Text key = VariableKey(decl.module, decl.name);
  variables_[key] = Variable{std::move(decl), std::move(variable.get), std::move(variable.set)};
}

void VirtualCell::DeclareFromLine(TextView file, TextView line) {
  Text rest = TrimBlanks(line);
  auto takeWord = [&rest]() {
    rest = TrimBlanks(rest);
    const auto end = rest.find(kBlank);
    Text word = rest.substr(0, end);
    rest = end == Text::npos ? Text() : rest.substr(end + 1);
    return word;
  };
  const Text original = rest;
  Text word = takeWord();
  if (EqualsNoCase(word, u"DECL")) word = takeWord();
  bool global = false;
  if (EqualsNoCase(word, u"GLOBAL")) {
    global = true;
    word = takeWord();
  }
  VariableDecl decl;
  decl.type = word;
  const auto eq = rest.find(u'=');
  decl.name = TrimBlanks(rest.substr(0, eq));
  decl.initialized = eq != Text::npos;
  if (decl.initialized) decl.value = TrimBlanks(rest.substr(eq + 1));
  if (decl.type.empty() || decl.name.empty() || decl.name.find(kBlank) != Text::npos)
    throw Error(ErrorCode::ParseError, u"not a declaration: " + original);
  const Text upperFile = Upper(file);
  const bool systemFile = upperFile.size() >= 11 &&
                          (upperFile.ends_with(u"$CONFIG.DAT") || upperFile.ends_with(u"$GLOBAL.DAT"));
  decl.module = (global || systemFile) ? Text() : Text(file);
  decl.file = file;
  try {
    Declare(std::move(decl));
  } catch (const Error& e) {
    throw Error(ErrorCode::ParseError, u"declaration " + original + u": " + e.Message());
  }
}

bool VirtualCell::Undeclare(TextView module, TextView name) {
  return variables_.erase(VariableKey(module, name)) != 0;
}

bool VirtualCell::IsDeclared(TextView module, TextView name) const { return Resolve(module, name) != nullptr; }

Text VirtualCell::TypeOf(TextView module, TextView name) const {
  const Variable* v = Resolve(module, name);
  return v ? v->decl.type : Text();
}

Text VirtualCell::DeclarationPlace(TextView module, TextView name) const {
  const Variable* v = Resolve(module, name);
  return v ? v->decl.file : Text();
}

Text VirtualCell::DeclarationLine(TextView module, TextView name) const {
  const Variable* v = Resolve(module, name);
  if (!v) return {};
  Text line = u"DECL " + v->decl.type + u" " + v->decl.name;
  if (v->get || v->decl.initialized) {
    try {
      line += u"=" + ReadValue(*v);
    } catch (const std::exception&) {
      // a computed value that cannot be read now is left out
    }
  }
  return line;
}

std::vector<std::pair<Text, Text>> VirtualCell::Variables() const {
  std::vector<std::pair<Text, Text>> out;
  out.reserve(variables_.size());
  for (const auto& [key, v] : variables_) out.emplace_back(ModuleKey(v.decl.module), v.decl.name);
  return out;
}

Text VirtualCell::DescribeVariables() const {
  Text out;
  for (const auto& [module, name] : Variables()) {
    if (!module.empty()) out += module + u" ";
    out += DeclarationLine(module, name) + u"\n";
  }
  return out;
}

void VirtualCell::AddFunction(TextView name, CellFunction function) {
  functions_[Upper(name)] = std::move(function);
}

void VirtualCell::AddExpressionHandler(ExpressionHandler handler) {
  if (handler) expressionHandlers_.push_back(std::move(handler));
}

Evaluation VirtualCell::Evaluate(TextView module, TextView expression) const {
  Evaluation result;
  auto [mod, expr] = SplitModulePath(module, expression);
  result.name = expr;
  if (auto fault = InjectedFault(expr)) {
    result.error = *fault;
    return result;
  }
  const auto open = expr.find(u'(');
  if (open != Text::npos && !expr.empty() && expr.back() == u')') {
    auto fn = functions_.find(Upper(expr.substr(0, open)));
    if (fn != functions_.end()) {
      try {
        result.value = fn->second(mod, TextView(expr).substr(open + 1, expr.size() - open - 2));
        result.ok = true;
      } catch (const std::exception& e) {
        result.error = FailureRecord(expr, e);
      }
      return result;
    }
  }
  for (const auto* handlers : {&expressionHandlers_, &builtinHandlers_}) {
    for (const ExpressionHandler& handler : *handlers) {
      try {
        if (auto value = handler(mod, expr)) {
          result.value = std::move(*value);
          result.ok = true;
          return result;
        }
      } catch (const std::exception& e) {
        result.error = FailureRecord(expr, e);
        return result;
      }
    }
  }
  const Variable* v = Resolve(mod, expr);
  if (!v) {
    result.error = CellError(u"VarUnknown", {expr});
    return result;
  }
  result.name = v->decl.name;
  try {
    result.value = ReadValue(*v);
    result.ok = true;
  } catch (const std::exception& e) {
    result.error = FailureRecord(expr, e);
  }
  return result;
}

Text VirtualCell::Value(TextView module, TextView name) const {
  Evaluation e = Evaluate(module, name);
  if (!e.ok) {
    const bool unknown = EqualsNoCase(e.error.key, u"VarUnknown");
    throw Error(unknown ? ErrorCode::KeyNotFound : ErrorCode::ControlFailure, FormatText(e.error));
  }
  return e.value;
}

std::optional<CellMessage> VirtualCell::Assign(TextView module, TextView name, TextView value) {
  if (auto fault = InjectedFault(SplitModulePath(module, name).second)) return fault;
  Variable* v = Resolve(module, name);
  if (!v) return CellError(u"VarUnknown", {TrimBlanks(name)});
  if (v->decl.readOnly) return CellError(u"VarWriteProtected", {v->decl.name});
  if (v->get) {
    try {
      v->set(value);
    } catch (const std::exception&) {
      return CellError(u"VarValueInvalid", {v->decl.name, value, v->decl.type});
    }
  } else {
    auto normal = NormaliseValue(v->decl.type, ResolveAssignedValue(module, *v, value));
    if (!normal) return CellError(u"VarValueInvalid", {v->decl.name, value, v->decl.type});
    v->decl.value = std::move(*normal);
    v->decl.initialized = true;
  }
  NotifyWatches(*v);
  return std::nullopt;
}

void VirtualCell::SetValue(TextView module, TextView name, TextView value) {
  Variable* v = Resolve(module, name);
  if (!v) throw Error(ErrorCode::KeyNotFound, u"unknown variable " + Text(name));
  if (v->get) {
    if (!v->set) throw Error(ErrorCode::InvalidArgument, u"variable " + v->decl.name + u" is computed");
    v->set(value);
  } else {
    auto normal = NormaliseValue(v->decl.type, ResolveAssignedValue(module, *v, value));
    if (!normal) throw Error(ErrorCode::TypeMismatch, u"value " + Text(value) + u" does not fit type " + v->decl.type);
    v->decl.value = std::move(*normal);
    v->decl.initialized = true;
  }
  NotifyWatches(*v);
}

void VirtualCell::NotifyWatches(const Variable& v) {
  const Text key = VariableKey(v.decl.module, v.decl.name);
  std::vector<std::int16_t> watching;
  for (auto& [number, job] : jobs_)
    if (job.kind == JobKind::Watch && !job.over && job.variableKey == key) watching.push_back(number);
  if (watching.empty()) return;
  std::sort(watching.begin(), watching.end());
  Text value;
  try {
    value = v.decl.name + u"=" + ReadValue(v);
  } catch (const std::exception&) {
    return;  // a computed value that cannot be read now reports nothing
  }
  for (std::int16_t number : watching) {
    jobs_[number].values.push_back(value);
    Raise(number, kJobFinished);
  }
}

std::optional<CellMessage> VirtualCell::InjectedFault(TextView name) const {
  const Text upper = Upper(name);
  for (const Text& failing : failingVariables_)
    if (failing == upper) return CellError(u"VarFault", {TrimBlanks(name)});
  return std::nullopt;
}

void VirtualCell::FailJobsOn(TextView name) {
  const Text upper = Upper(name);
  if (std::find(failingVariables_.begin(), failingVariables_.end(), upper) == failingVariables_.end())
    failingVariables_.push_back(upper);
}

void VirtualCell::ClearFailingVariables() { failingVariables_.clear(); }

// ---- robot position -------------------------------------------------------

void VirtualCell::MoveAxes(const AxisPosition& position) {
  axes_ = position;
  NotifyAxisDependents();
}

void VirtualCell::NotifyAxisDependents() {
  for (const Text& name : axisDependents_)
    if (const Variable* v = Resolve(u"", name)) NotifyWatches(*v);
}

void VirtualCell::AddAxisDependent(TextView name) {
  const Text upper = Upper(name);
  if (std::find(axisDependents_.begin(), axisDependents_.end(), upper) == axisDependents_.end())
    axisDependents_.push_back(upper);
}

// ---- preloaded state ------------------------------------------------------

void VirtualCell::Preload() {
  const struct {
    const char16_t* name;
    const char16_t* type;
    const char16_t* value;
    bool readOnly;
  } system[] = {
      {u"$EX_AX_NUM", u"INT", u"2", true},
      {u"$ABS_ACCUR", u"BOOL", u"FALSE", true},
      {u"$SPEED_SCALE", u"INT", u"100", false},
      {u"$DATAPATH[]", u"CHAR", u"\"\"", false},
      {u"$IPO_MODE", u"ENUM", u"#ARM_TOOL", false},
      {u"$ET1_AX", u"EXTAX_MAP", u"{EXTAX_MAP: A1 #E1, A2 #E2, A3 #NONE}", true},
      {u"$ET2_AX", u"EXTAX_MAP", u"{EXTAX_MAP: A1 #NONE, A2 #NONE, A3 #NONE}", true},
      {u"$ET3_AX", u"EXTAX_MAP", u"{EXTAX_MAP: A1 #NONE, A2 #NONE, A3 #NONE}", true},
      {u"$ET4_AX", u"EXTAX_MAP", u"{EXTAX_MAP: A1 #NONE, A2 #NONE, A3 #NONE}", true},
      {u"$ET5_AX", u"EXTAX_MAP", u"{EXTAX_MAP: A1 #NONE, A2 #NONE, A3 #NONE}", true},
      {u"$ET6_AX", u"EXTAX_MAP", u"{EXTAX_MAP: A1 #NONE, A2 #NONE, A3 #NONE}", true},
      {u"$TOOL", u"FRAME", u"{FRAME: X 0, Y 0, Z 0, A 0, B 0, C 0}", false},
      {u"$BASE", u"FRAME", u"{FRAME: X 0, Y 0, Z 0, A 0, B 0, C 0}", false},
      {u"CARTESIAN_TOL", u"REAL", u"50", false},
      {u"ROTATION_ANGLE", u"REAL", u"10", false},
      {u"EXTAX_TOL[1]", u"REAL", u"10", false},
      {u"EXTAX_TOL[2]", u"REAL", u"10", false},
      {u"EXTAX_TOL[3]", u"REAL", u"10", false},
      {u"EXTAX_TOL[4]", u"REAL", u"10", false},
      {u"EXTAX_TOL[5]", u"REAL", u"10", false},
      {u"EXTAX_TOL[6]", u"REAL", u"10", false},
      {u"UM_TOUCHUP", u"BOOL", u"TRUE", false},
  };
  for (const auto& s : system) {
    VariableDecl decl;
    decl.name = s.name;
    decl.type = s.type;
    decl.value = s.value;
    decl.readOnly = s.readOnly;
    Declare(std::move(decl));
  }

  ComputedVariable axisAct;
  axisAct.name = u"$AXIS_VALUES";
  axisAct.type = u"E6AXIS";
  axisAct.get = [this] {
    Text out = u"{E6AXIS: ";
    for (std::size_t i = 0; i < 6; ++i) out += u"A" + Number(static_cast<int>(i + 1)) + u" " + FormatDouble(axes_.axes[i]) + u", ";
    for (std::size_t i = 0; i < 6; ++i) {
      out += u"E" + Number(static_cast<int>(i + 1)) + u" " + FormatDouble(axes_.external[i]);
      out += i < 5 ? u", " : u"}";
    }
    return out;
  };
  DefineComputed(std::move(axisAct));
  AddAxisDependent(u"$AXIS_VALUES");

  ComputedVariable posAct;
  posAct.name = u"$POS_ACT";
  posAct.type = u"E6POS";
  posAct.get = [this] { return CurrentPositionValue(u"E6POS"); };
  DefineComputed(std::move(posAct));
  AddAxisDependent(u"$POS_ACT");
}

void VirtualCell::AddBuiltinFunctions() {
  AddFunction(u"GET_DECL_PLACE", [this](TextView module, TextView args) {
    const Variable* v = Resolve(module, QuotedArgument(args));
    if (!v) throw Error(ErrorCode::KeyNotFound, u"unknown variable " + QuotedArgument(args));
    return Text(1, kQuote) + v->decl.file + Text(1, kQuote);
  });
  AddFunction(u"VARTYPE", [this](TextView module, TextView args) {
    const Variable* v = Resolve(module, QuotedArgument(args));
    if (!v) throw Error(ErrorCode::KeyNotFound, u"unknown variable " + QuotedArgument(args));
    return v->decl.type;
  });
  AddFunction(u"VARSTATE", [this](TextView module, TextView args) {
    const Variable* v = Resolve(module, QuotedArgument(args));
    if (!v) return Text(u"#NOT_DECLARED");
    return Text(v->get || v->decl.initialized ? u"#HAS_VALUE" : u"#NO_VALUE");
  });
}

void VirtualCell::AddBuiltinTexts() {
  AddMessageText(kCellMessageModule, u"VarUnknown", u"Unknown variable %1");
  AddMessageText(kCellMessageModule, u"VarWriteProtected", u"Variable %1 is write-protected");
  AddMessageText(kCellMessageModule, u"VarValueInvalid", u"Value %2 does not fit variable %1 of type %3");
  AddMessageText(kCellMessageModule, u"VarFault", u"Access to variable %1 failed");
  AddMessageText(kCellMessageModule, u"ExprFailed", u"Expression %1 failed: %2");
}

CellMessage VirtualCell::FailureRecord(TextView expression, const std::exception& failure) const {
  if (const auto* e = dynamic_cast<const Error*>(&failure)) {
    if (e->Code() == ErrorCode::KeyNotFound) return CellError(u"VarUnknown", {expression});
    return CellError(u"ExprFailed", {expression, e->Message()});
  }
  return CellError(u"ExprFailed", {expression, FromUtf8(failure.what())});
}

CellMessage VirtualCell::CellError(TextView key, std::initializer_list<TextView> params) const {
  CellMessage m;
  m.type = eMessageTypeQuitt;
  m.module = kCellMessageModule;
  m.cause = kCellMessageModule;
  m.key = key;
  for (TextView p : params) m.AddParam(p);
  return m;
}

void VirtualCell::HistoryLimit(std::size_t limit) {
  historyLimit_ = limit;
  while (history_.size() > historyLimit_) history_.pop_front();
}

Text VirtualCell::DescribeLogbook() const {
  Text out;
  for (const LogEntry& e : logbook_)
    out += Number(e.number) + u" class " + Number(e.logClass) + u" type " + Number(e.logType) + u" " + e.module +
           u" " + e.key + u" [" + JoinTexts(e.params, u"|") + u"]: " + e.text + u"\n";
  return out;
}

// ---- message texts --------------------------------------------------------

void VirtualCell::SetTextSource(MessageTextSource source) { textSource_ = std::move(source); }

void VirtualCell::AddMessageText(TextView module, TextView key, TextView text) {
  catalogue_[Upper(module) + kKeySeparator + Upper(key)] = Text(text);
}

std::optional<Text> VirtualCell::LookupText(TextView module, TextView key) const {
  if (key.empty()) return std::nullopt;
  auto it = catalogue_.find(Upper(module) + kKeySeparator + Upper(key));
  if (it != catalogue_.end()) return it->second;
  try {
    if (textSource_) return textSource_(module, key);
    if (auto database = MessageDatabase()) return database->Lookup(module, key);
  } catch (const std::exception&) {
    // a failing database shows the key instead of a text
  }
  return std::nullopt;
}

Text VirtualCell::FormatText(const CellMessage& message) const {
  // Database-key parameters are translated first, in the message's module.
  TextArray params = message.params;
  for (std::int32_t i = params.LBound(); i <= params.UBound(); ++i)
    if (message.dbParams.InBounds(i) && message.dbParams(i))
      if (auto translated = LookupText(message.module, params(i))) params(i) = *translated;
  if (const auto text = LookupText(message.module, message.key)) return FormatMessageText(*text, params);
  bool any = false;
  for (const Text& p : params) any = any || !p.empty();
  if (!any) return message.key;
  return message.key + u" (" + JoinTexts(params, u", ") + u")";
}

// ---- message window -------------------------------------------------------

std::vector<WindowItem> VirtualCell::MessageWindow() const {
  std::vector<WindowItem> out;
  out.reserve(window_.size());
  for (const auto& [handle, item] : window_) out.push_back(item);
  return out;
}

const WindowItem* VirtualCell::FindItem(std::int32_t handle) const {
  auto it = window_.find(handle);
  return it == window_.end() ? nullptr : &it->second;
}

std::vector<WindowItem> VirtualCell::ItemsWithKey(TextView key) const {
  std::vector<WindowItem> out;
  for (const auto& [handle, item] : window_)
    if (EqualsNoCase(item.message.key, key)) out.push_back(item);
  return out;
}

Text VirtualCell::DescribeWindow() const {
  Text out;
  for (const auto& [handle, item] : window_) {
    const CellMessage& m = item.message;
    Text kind;
    if (item.dialog) kind = u"dialog";
    else if (m.type == eMessageTypeQuitt) kind = u"quitt";
    else if (m.type == eMessageTypeState) kind = u"state";
    else if (m.type == eMessageTypeInfo) kind = u"info";
    else kind = u"type " + Number(m.type);
    out += Number(handle) + u" " + kind + u" " + m.module + u" " + m.key + u" [" + JoinTexts(m.params, u"|") + u"]";
    if (item.dialog) out += u" {" + JoinTexts(m.answers, u"|") + u"}";
    out += u": " + item.text + u"\n";
  }
  return out;
}

std::int32_t VirtualCell::AllocateHandle() {
  while (window_.count(nextHandle_) != 0 || nextHandle_ <= 0)
    nextHandle_ = nextHandle_ >= std::numeric_limits<std::int32_t>::max() || nextHandle_ <= 0 ? 1 : nextHandle_ + 1;
  const std::int32_t handle = nextHandle_;
  nextHandle_ = handle == std::numeric_limits<std::int32_t>::max() ? 1 : handle + 1;
  return handle;
}

bool VirtualCell::Acknowledge(std::int32_t handle) {
  auto it = window_.find(handle);
  if (it == window_.end() || it->second.dialog || it->second.message.type != eMessageTypeQuitt) return false;
  window_.erase(it);
  RaiseNotice(JobKind::QuitNotice, kJobMessageQuitted, handle, 0);
  return true;
}

bool VirtualCell::AcknowledgeAll() {
  bool any = false;
  for (auto it = window_.begin(); it != window_.end();) {
    if (!it->second.dialog && it->second.message.type == eMessageTypeQuitt) {
      it = window_.erase(it);
      any = true;
    } else {
      ++it;
    }
  }
  if (any) RaiseNotice(JobKind::QuitNotice, kJobMessageQuitted, 0, 0);
  return any;
}

bool VirtualCell::AnswerDialog(std::int32_t handle, std::int16_t answer) {
  auto it = window_.find(handle);
  if (it == window_.end() || !it->second.dialog) return false;
  window_.erase(it);
  RaiseNotice(JobKind::AnswerNotice, kJobDialogAnswered, handle, answer);
  return true;
}

std::int16_t VirtualCell::RaiseNotice(JobKind kind, std::int32_t code, std::int32_t handle, std::int16_t answer) {
  const std::int16_t job = AllocateJob(kind);
  if (job == 0) return 0;
  Job& j = jobs_[job];
  j.number = handle;
  j.answer = answer;
  Raise(job, code);
  return job;
}

std::int16_t VirtualCell::RequestSyncDialog() {
  const std::int16_t job = RaiseNotice(JobKind::SyncDialog, kJobSyncDialogRequest, 0, 0);
  if (job) syncAnswers_[job] = std::nullopt;
  return job;
}

std::int16_t VirtualCell::RequestConfirmation() {
  return RaiseNotice(JobKind::Confirm, kJobConfirmRequest, 0, 0);
}

std::optional<std::int16_t> VirtualCell::SyncAnswer(std::int16_t job) const {
  auto it = syncAnswers_.find(job);
  return it == syncAnswers_.end() ? std::nullopt : it->second;
}

// ---- scripted operator ----------------------------------------------------

void VirtualCell::AddOperatorRule(OperatorRule rule) {
  rule.key = TrimBlanks(rule.key);
  rules_.push_back(std::move(rule));
}

void VirtualCell::AddOperatorRule(TextView text) {
  std::vector<Text> words;
  Text rest = TrimBlanks(text);
  while (!rest.empty()) {
    const auto end = rest.find(kBlank);
    words.push_back(rest.substr(0, end));
    rest = end == Text::npos ? Text() : TrimBlanks(rest.substr(end + 1));
  }
  auto fail = [&]() -> void {
    throw Error(ErrorCode::ParseError,
                u"operator rule \"" + Text(text) + u"\": expected \"acknowledge all|KEY\" or \"answer N to all|KEY\", "
                u"optionally followed by \"once\" or \"N times\"");
  };
  auto number = [&](const Text& w, std::int32_t lo, std::int32_t hi) -> std::int32_t {
    try {
      if (!IsNumeric(w)) fail();
      const double d = ParseNumber(w);
      if (d != std::floor(d) || d < lo || d > hi) fail();
      return static_cast<std::int32_t>(d);
    } catch (const Error& e) {
      if (e.Code() == ErrorCode::ParseError) throw;
      fail();
    }
    return 0;
  };
  OperatorRule rule;
  std::size_t next = 0;
  if (words.size() >= 2 && EqualsNoCase(words[0], u"acknowledge")) {
    rule.action = OperatorRule::Action::Acknowledge;
    rule.key = words[1];
    next = 2;
  } else if (words.size() >= 4 && EqualsNoCase(words[0], u"answer") && EqualsNoCase(words[2], u"to")) {
    rule.action = OperatorRule::Action::Answer;
    rule.answer = static_cast<std::int16_t>(number(words[1], std::numeric_limits<std::int16_t>::min(),
                                                   std::numeric_limits<std::int16_t>::max()));
    rule.key = words[3];
    next = 4;
  } else {
    fail();
  }
  if (EqualsNoCase(rule.key, u"all") || EqualsNoCase(rule.key, u"every")) rule.key.clear();
  if (next + 1 == words.size() && EqualsNoCase(words[next], u"once")) {
    rule.times = 1;
  } else if (next + 2 == words.size() && EqualsNoCase(words[next + 1], u"times")) {
    rule.times = number(words[next], 1, std::numeric_limits<std::int32_t>::max());
  } else if (next != words.size()) {
    fail();
  }
  AddOperatorRule(std::move(rule));
}

void VirtualCell::ClearOperatorRules() { rules_.clear(); }

void VirtualCell::ApplyOperatorRules(const WindowItem& item) {
  for (std::size_t i = 0; i < rules_.size(); ++i) {
    OperatorRule& rule = rules_[i];
    if (rule.times == 0 || !MatchesKey(rule.key, item.message.key)) continue;
    const bool fits = rule.action == OperatorRule::Action::Answer
                          ? item.dialog
                          : !item.dialog && item.message.type == eMessageTypeQuitt;
    if (!fits) continue;
    if (rule.times > 0) --rule.times;
    QueueItem action;
    action.kind = QueueItem::Kind::Operator;
    action.handle = item.handle;
    action.action = rule.action;
    action.answer = rule.answer;
    queue_.push_back(action);
    return;
  }
}

void VirtualCell::RunOperatorAction(const QueueItem& item) {
  if (item.action == OperatorRule::Action::Answer)
    AnswerDialog(item.handle, item.answer);
  else
    Acknowledge(item.handle);
}

// ---- jobs -----------------------------------------------------------------

std::int16_t VirtualCell::AllocateJob(JobKind kind) {
  if (jobs_.size() >= static_cast<std::size_t>(kMaxJob)) return 0;
  while (jobs_.count(nextJob_) != 0) nextJob_ = nextJob_ == kMaxJob ? 1 : static_cast<std::int16_t>(nextJob_ + 1);
  const std::int16_t job = nextJob_;
  nextJob_ = job == kMaxJob ? 1 : static_cast<std::int16_t>(job + 1);
  Job& j = jobs_[job];
  j.kind = kind;
  j.serial = ++serial_;
  syncAnswers_.erase(job);
  return job;
}

VirtualCell::Job* VirtualCell::FindJob(std::int16_t job) {
  auto it = jobs_.find(job);
  return it == jobs_.end() ? nullptr : &it->second;
}

const VirtualCell::Job* VirtualCell::FindJob(std::int16_t job) const {
  auto it = jobs_.find(job);
  return it == jobs_.end() ? nullptr : &it->second;
}

void VirtualCell::Raise(std::int16_t job, std::int32_t code) {
  QueueItem item;
  item.job = job;
  item.code = code;
  if (Job* j = FindJob(job)) {
    ++j->queued;
    item.counted = true;
  }
  queue_.push_back(item);
}

void VirtualCell::EndJob(std::int16_t job) {
  if (Job* j = FindJob(job)) {
    j->over = true;
    FreeIfDone(job);
  }
}

void VirtualCell::FreeIfDone(std::int16_t job) {
  auto it = jobs_.find(job);
  if (it != jobs_.end() && it->second.over && it->second.queued == 0) jobs_.erase(it);
}

bool VirtualCell::IsJobRunning(std::int16_t job) const {
  const Job* j = FindJob(job);
  return j && !j->over;
}

std::size_t VirtualCell::WatchCount() const {
  return static_cast<std::size_t>(std::count_if(jobs_.begin(), jobs_.end(), [](const auto& entry) {
    return entry.second.kind == JobKind::Watch && !entry.second.over;
  }));
}

std::int16_t VirtualCell::StartSetVar(TextView module, TextView name, TextView value) {
  const std::int16_t job = AllocateJob(JobKind::SetVar);
  if (job == 0) return 0;
  auto error = Assign(module, name, value);
  Job& j = jobs_[job];
  j.module = module;
  j.name = name;
  if (error) {
    j.error = std::move(error);
    j.failed = true;
    Raise(job, kJobFailed);
  } else {
    j.written = true;
    j.finished = true;
    Raise(job, kJobFinished);
  }
  return job;
}

std::int16_t VirtualCell::StartShowVar(TextView module, TextView name, TextView option) {
  const std::int16_t job = AllocateJob(JobKind::ShowVar);
  if (job == 0) return 0;
  Evaluation e = Evaluate(module, name);
  Job& j = jobs_[job];
  j.module = module;
  j.name = name;
  if (e.ok) {
    j.values.push_back(e.name + u"=" + e.value);
    j.finished = true;
    Raise(job, kJobFinished);
  } else {
    j.error = std::move(e.error);
    j.failed = true;
    Raise(job, kJobFailed);
  }
  return job;
}

std::int16_t VirtualCell::StartWatch(TextView module, TextView name, TextView option) {
  const std::int16_t job = AllocateJob(JobKind::Watch);
  if (job == 0) return 0;
  Job& j = jobs_[job];
  j.module = module;
  j.name = name;
  const Variable* v = InjectedFault(name) ? nullptr : Resolve(module, name);
  Evaluation e = Evaluate(module, name);
  if (!v || !e.ok) {
    j.error = e.ok ? CellError(u"VarUnknown", {TrimBlanks(name)}) : std::move(e.error);
    j.failed = true;
    Raise(job, kJobFailed);
    return job;
  }
  j.variableKey = VariableKey(v->decl.module, v->decl.name);
  j.values.push_back(e.name + u"=" + e.value);
  j.finished = true;
  Raise(job, kJobFinished);
  return job;
}

std::int16_t VirtualCell::StartLogAddItem(LogEntry entry) {
  const std::int16_t job = AllocateJob(JobKind::LogAddItem);
  if (job == 0) return 0;
  entry.number = static_cast<std::int32_t>(logbook_.size() + 1);
  CellMessage m;
  m.module = entry.module;
  m.key = entry.key;
  m.params = entry.params;
  m.dbParams = entry.dbParams;
  entry.text = FormatText(m);
  Job& j = jobs_[job];
  j.number = entry.number;
  j.finished = true;
  logbook_.push_back(std::move(entry));
  Raise(job, kJobFinished);
  return job;
}

std::int16_t VirtualCell::StartAddMessage(CellMessage message, bool dialog) {
  const std::int16_t job = AllocateJob(dialog ? JobKind::AddDialog : JobKind::AddMessage);
  if (job == 0) return 0;
  WindowItem item;
  item.handle = AllocateHandle();
  item.dialog = dialog;
  item.text = FormatText(message);
  item.message = std::move(message);
  Job& j = jobs_[job];
  j.number = item.handle;
  j.finished = true;
  if (historyLimit_ > 0) {
    while (history_.size() >= historyLimit_) history_.pop_front();
    history_.push_back(item);
  }
  auto [it, inserted] = window_.emplace(item.handle, std::move(item));
  Raise(job, kJobFinished);
  ApplyOperatorRules(it->second);
  return job;
}

std::int16_t VirtualCell::StartDelMessage(std::int32_t handle) {
  const std::int16_t job = AllocateJob(JobKind::DelMessage);
  if (job == 0) return 0;
  Job& j = jobs_[job];
  j.number = handle;
  j.written = window_.erase(handle) != 0;
  j.finished = true;
  Raise(job, kJobFinished);
  return job;
}

bool VirtualCell::TakeSetVarResult(std::int16_t job) {
  Job* j = FindJob(job);
  if (!j || j->over || j->kind != JobKind::SetVar || !j->finished) return false;
  const bool written = j->written;
  EndJob(job);
  return written;
}

bool VirtualCell::TakeValue(std::int16_t job, Text& value) {
  value.clear();
  Job* j = FindJob(job);
  if (!j || j->over || (j->kind != JobKind::ShowVar && j->kind != JobKind::Watch) || j->values.empty()) return false;
  value = std::move(j->values.front());
  j->values.pop_front();
  if (j->kind == JobKind::ShowVar) EndJob(job);
  return true;
}

bool VirtualCell::TakeLogResult(std::int16_t job, std::int32_t& entryNumber) {
  Job* j = FindJob(job);
  if (!j || j->over || j->kind != JobKind::LogAddItem || !j->finished) return false;
  entryNumber = j->number;
  EndJob(job);
  return true;
}

bool VirtualCell::TakeAddResult(std::int16_t job, std::int32_t& handle) {
  Job* j = FindJob(job);
  if (!j || j->over || (j->kind != JobKind::AddMessage && j->kind != JobKind::AddDialog) || !j->finished) return false;
  handle = j->number;
  EndJob(job);
  return true;
}

bool VirtualCell::TakeDelResult(std::int16_t job) {
  Job* j = FindJob(job);
  if (!j || j->over || j->kind != JobKind::DelMessage || !j->finished) return false;
  const bool removed = j->written;
  EndJob(job);
  return removed;
}

bool VirtualCell::TakeJobError(std::int16_t job, CellMessage& error) {
  error = CellMessage{};
  Job* j = FindJob(job);
  if (!j || j->over || !j->failed || !j->error) return false;
  error = std::move(*j->error);
  j->error.reset();
  EndJob(job);
  return true;
}

bool VirtualCell::TakeQuitInfo(std::int16_t job, std::int32_t& handle) {
  Job* j = FindJob(job);
  if (!j || j->over || j->kind != JobKind::QuitNotice) return false;
  handle = j->number;
  EndJob(job);
  return true;
}

bool VirtualCell::TakeDialogAnswer(std::int16_t job, std::int32_t& handle, std::int16_t& answer) {
  Job* j = FindJob(job);
  if (!j || j->over || j->kind != JobKind::AnswerNotice) return false;
  handle = j->number;
  answer = j->answer;
  EndJob(job);
  return true;
}

bool VirtualCell::QuerySyncDialog(std::int16_t job) {
  const Job* j = FindJob(job);
  return j && !j->over && j->kind == JobKind::SyncDialog;
}

bool VirtualCell::AnswerSyncDialog(std::int16_t job, std::int16_t answer) {
  Job* j = FindJob(job);
  if (!j || j->over || j->kind != JobKind::SyncDialog) return false;
  // The answer stays readable until the number is handed out again.
  syncAnswers_[job] = answer;
  EndJob(job);
  return true;
}

bool VirtualCell::ConfirmJob(std::int16_t job) {
  Job* j = FindJob(job);
  if (!j || j->over || j->kind != JobKind::Confirm) return false;
  EndJob(job);
  return true;
}

bool VirtualCell::CancelJob(std::int16_t job) {
  Job* j = FindJob(job);
  if (!j || j->over) return false;
  if (j->kind == JobKind::AddMessage || j->kind == JobKind::AddDialog) window_.erase(j->number);
  j->over = true;
  Raise(job, kJobAborted);
  return true;
}

// ---- events ---------------------------------------------------------------

void VirtualCell::InjectEvent(std::int16_t job, std::int32_t code) { Raise(job, code); }

std::vector<QueuedEvent> VirtualCell::QueuedEvents() const {
  std::vector<QueuedEvent> out;
  for (const QueueItem& item : queue_)
    if (item.kind == QueueItem::Kind::Event) out.push_back({item.job, item.code});
  return out;
}

bool VirtualCell::DeliverNext() {
  if (held_ || queue_.empty()) return false;
  const QueueItem item = queue_.front();
  queue_.pop_front();
  if (item.kind == QueueItem::Kind::Operator) {
    RunOperatorAction(item);
    return true;
  }
  bool notice = false;
  std::uint64_t serial = 0;
  if (item.counted) {
    if (Job* j = FindJob(item.job)) {
      --j->queued;
      notice = j->kind == JobKind::QuitNotice || j->kind == JobKind::AnswerNotice;
      serial = j->serial;
    }
  }
  // After the delivery, also when the target throws: a notice is read while
  // its event is delivered or never, and a job that is over gives up its number.
  struct AfterDelivery {
    VirtualCell& cell;
    std::int16_t job;
    bool notice;
    std::uint64_t serial;
    ~AfterDelivery() {
      const Job* j = cell.FindJob(job);
      if (!j || j->serial != serial) return;  // freed (and perhaps handed out again) meanwhile
      if (notice) cell.EndJob(job);
      else cell.FreeIfDone(job);
    }
  } after{*this, item.job, notice, serial};
  if (target_) target_(item.job, item.code);
  return true;
}

}  // namespace OrvaForm
