// The virtual cell's variables: declarations, reads, writes, expressions,
// watches and injected faults.
#include "simulator/VirtualCell.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>

#include "OrvaForm/Error.h"
#include "OrvaForm/MessageDatabase.h"
#include "OrvaForm/Variant.h"
#include "simulator/VirtualCellText.h"

namespace OrvaForm {

using cell_text::kKeySeparator;
using cell_text::Number;
using cell_text::Upper;

namespace {

// Expects an upper-case name without blanks, which NormaliseValue provides through Upper.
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
      // The range is tested before the cast, which is undefined for values that do not fit. "3.0"
      // is stored as "3", while "3.5" and 2147483648 are refused.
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
    // Just the outer braces are checked; the components inside are stored as given.
    if (trimmed.size() < 2 || trimmed.front() != u'{' || trimmed.back() != u'}') return std::nullopt;
    return trimmed;
  }
  // Types without a rule here keep the value exactly as passed, including blanks around it.
  return Text(value);
}

}  // namespace

// ---- variables ----------------------------------------------------------

Text VirtualCell::ModuleKey(TextView module) {
  // Reduces a module path to its comparison form: " /r1/prog.src " becomes "/R1/PROG", so the .SRC
  // and .DAT files of a program share one key.
  Text key = Upper(module);
  while (!key.empty() && key.back() == u'/') key.pop_back();
  const auto slash = key.rfind(u'/');
  const auto dot = key.rfind(u'.');
  // The dot has to come after the last slash; one in a directory name is not an extension, and
  // cutting there would lose the program name.
  if (dot != Text::npos && (slash == Text::npos || dot > slash)) key.erase(dot);
  return key;
}

Text VirtualCell::VariableKey(TextView module, TextView name) {
  return ModuleKey(module) + kKeySeparator + Upper(name);
}

const VirtualCell::Variable* VirtualCell::Resolve(TextView module, TextView name) const {
  // The cast lets both versions share one search, which itself changes nothing; the result is
  // const again for the caller.
  return const_cast<VirtualCell*>(this)->Resolve(module, name);
}

std::pair<Text, Text> VirtualCell::SplitModulePath(TextView module, TextView name) {
  Text rest = TrimBlanks(name);
  Text mod(module);
  // A module path in front of the name: "/R1/PROG.SRC/VARTYPE(...)", "/R1/PROG/COUNT".
  if (!rest.empty() && rest.front() == u'/') {
    // The search for the last slash ends at the first bracket or quote, so a slash inside an
    // argument does not split the name.
    const auto stop = rest.find_first_of(u"([\"");
    const auto slash = rest.rfind(u'/', stop);
    // "/R1/PROG/COUNT" gives the module "/R1/PROG" and the name "COUNT". For "/COUNT" the slash is
    // at position 0, and the module passed in remains.
    if (slash != Text::npos && slash > 0) mod = rest.substr(0, slash);
    if (slash != Text::npos) rest = TrimBlanks(rest.substr(slash + 1));
  }
  return {std::move(mod), std::move(rest)};
}

// Searches the module first and then the global variables, so a module's own variable hides a
// global one of the same name. Returns null when neither has it.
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
    if (!value) throw Error(ErrorCode::TypeMismatch, u"value " + decl.value + u" does not fit type " + decl.type);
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
  if (decl.name.empty() || !variable.get)
    throw Error(ErrorCode::InvalidArgument, "a computed variable needs a name and a getter");
  if (decl.file.empty()) decl.file = u"/R1/$CONFIG.DAT";
  const Text key = VariableKey(decl.module, decl.name);
  variables_[key] = Variable{std::move(decl), std::move(variable.get), std::move(variable.set)};
}

// Reads a line such as "DECL GLOBAL INT COUNT=5": both leading words are optional, the next word
// is the type, and the rest is split at the first equals sign into COUNT and 5. This example
// becomes a global variable.
void VirtualCell::DeclareFromLine(TextView file, TextView line) {
  Text rest = TrimBlanks(line);
  // Cuts the first word off rest, so the order of the calls decides what each word means.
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
  // Without an equals sign eq is npos, and substr takes the whole rest as the name.
  decl.name = TrimBlanks(rest.substr(0, eq));
  decl.initialized = eq != Text::npos;
  if (decl.initialized) decl.value = TrimBlanks(rest.substr(eq + 1));
  // A blank left in the name means surplus words, as in "INT A B".
  if (decl.type.empty() || decl.name.empty() || decl.name.find(kBlank) != Text::npos)
    throw Error(ErrorCode::ParseError, u"not a declaration: " + original);
  const Text upperFile = Upper(file);
  const bool systemFile = upperFile.size() >= 11 &&
                          (upperFile.ends_with(u"$CONFIG.DAT") || upperFile.ends_with(u"$GLOBAL.DAT"));
  // An empty module makes the variable global. The system files need no GLOBAL keyword for that;
  // the true file is still kept in decl.file.
  decl.module = (global || systemFile) ? Text() : Text(file);
  decl.file = file;
  try {
    Declare(std::move(decl));
  } catch (const Error& e) {
    // Whatever code Declare reported, the caller gets a ParseError that quotes the complete line.
    throw Error(ErrorCode::ParseError, u"declaration " + original + u": " + e.Message());
  }
}

bool VirtualCell::Undeclare(TextView module, TextView name) { return variables_.erase(VariableKey(module, name)) != 0; }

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
  // A declared variable without a value is printed without an equals sign; a computed one has no
  // stored value and is read through its getter.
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
  // Modules come out in key form, upper case and without extension, which DeclarationLine accepts
  // again in DescribeVariables.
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

void VirtualCell::AddFunction(TextView name, CellFunction function) { functions_[Upper(name)] = std::move(function); }

void VirtualCell::AddExpressionHandler(ExpressionHandler handler) {
  // An empty handler is dropped, since calling it in Evaluate would throw and stop each evaluation
  // that reaches it.
  if (handler) expressionHandlers_.push_back(std::move(handler));
}

// Tries injected faults, functions, expression handlers and variables in this order, and the first
// that applies decides. Failures come back in error with ok left unset, and name holds the text
// without its module path.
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
        // Cuts out what lies between the parentheses. For "FORWARD(P1, 0)" with 14 characters and
        // open at 7, it takes 5 characters from position 8: "P1, 0".
        result.value = fn->second(mod, TextView(expr).substr(open + 1, expr.size() - open - 2));
        result.ok = true;
      } catch (const std::exception& e) {
        result.error = FailureRecord(expr, e);
      }
      return result;
    }
  }
  // Handlers added from outside come before the built-in ones, so they can take over an expression
  // with ":" themselves.
  for (const auto* handlers : {&expressionHandlers_, &builtinHandlers_}) {
    for (const ExpressionHandler& handler : *handlers) {
      try {
        // nullopt means the handler does not know the expression and the next one is asked. An
        // exception means it does but failed, which ends the search.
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
  // From here on the result carries the spelling of the declaration, not that of the request.
  result.name = v->decl.name;
  try {
    result.value = ReadValue(*v);
    result.ok = true;
  } catch (const std::exception& e) {
    result.error = FailureRecord(expr, e);
  }
  return result;
}

// The throwing form of Evaluate. An unknown variable becomes KeyNotFound and other failures become
// ControlFailure, with the formatted message as text.
Text VirtualCell::Value(TextView module, TextView name) const {
  Evaluation e = Evaluate(module, name);
  if (!e.ok) {
    const bool unknown = EqualsNoCase(e.error.key, u"VarUnknown");
    throw Error(unknown ? ErrorCode::KeyNotFound : ErrorCode::ControlFailure, FormatText(e.error));
  }
  return e.value;
}

// Returns nullopt on success and the error message otherwise. A refused write changes no stored
// value and notifies no watch.
std::optional<CellMessage> VirtualCell::Assign(TextView module, TextView name, TextView value) {
  // The module path is cut off first because faults are registered by bare name. The fault comes
  // before the lookup, so it also applies to undeclared names.
  if (auto fault = InjectedFault(SplitModulePath(module, name).second)) return fault;
  Variable* v = Resolve(module, name);
  if (!v) return CellError(u"VarUnknown", {TrimBlanks(name)});
  if (v->decl.readOnly) return CellError(u"VarWriteProtected", {v->decl.name});
  if (v->get) {
    try {
      // The setter receives the raw text and refuses it by throwing; NormaliseValue is not applied
      // to computed variables.
      v->set(value);
    } catch (const std::exception&) {
      return CellError(u"VarValueInvalid", {v->decl.name, value, v->decl.type});
    }
  } else {
    // References are resolved before the check, so that a structure can be assigned from another
    // variable.
    auto normal = NormaliseValue(v->decl.type, ResolveAssignedValue(module, *v, value));
    if (!normal) return CellError(u"VarValueInvalid", {v->decl.name, value, v->decl.type});
    v->decl.value = std::move(*normal);
    v->decl.initialized = true;
  }
  NotifyWatches(*v);
  return std::nullopt;
}

// Writes from the simulation side, without going through injected faults or the read-only flag of
// a stored variable. Errors are thrown instead of returned.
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

// Gives each running watch on this variable the same value and one event. A write of an equal
// value is reported too, since nothing is compared with the old one.
void VirtualCell::NotifyWatches(const Variable& v) {
  const Text key = VariableKey(v.decl.module, v.decl.name);
  std::vector<std::int16_t> watching;
  for (auto& [number, job] : jobs_)
    if (job.kind == JobKind::Watch && !job.over && job.variableKey == key) watching.push_back(number);
  if (watching.empty()) return;
  // Makes the events follow the job numbers, whatever order the map has.
  std::sort(watching.begin(), watching.end());
  Text value;
  try {
    value = v.decl.name + u"=" + ReadValue(v);
  } catch (const std::exception&) {
    return;  // a computed value that cannot be read now reports nothing
  }
  for (std::int16_t number : watching) {
    // Value and event are added in pairs, so one TakeValue for each delivered event empties the
    // list.
    jobs_[number].values.push_back(value);
    Raise(number, kJobFinished);
  }
}

// Compares the trimmed upper-case name without regard to the module, so a fault affects variables
// of that name in all modules.
std::optional<CellMessage> VirtualCell::InjectedFault(TextView name) const {
  const Text upper = Upper(name);
  for (const Text& failing : failingVariables_)
    if (failing == upper) return CellError(u"VarFault", {TrimBlanks(name)});
  return std::nullopt;
}

void VirtualCell::FailJobsOn(TextView name) {
  const Text upper = Upper(name);
  // Kept once and in upper case, the form in which InjectedFault compares. The fault lasts until
  // ClearFailingVariables.
  if (std::find(failingVariables_.begin(), failingVariables_.end(), upper) == failingVariables_.end())
    failingVariables_.push_back(upper);
}

void VirtualCell::ClearFailingVariables() { failingVariables_.clear(); }

}  // namespace OrvaForm
