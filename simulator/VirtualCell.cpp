// The virtual cell: its construction, the preloaded variables and functions,
// and its own message texts and error records.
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

// "\"NAME\"" -> "NAME": the argument of the declaration functions.
Text QuotedArgument(TextView args) {
  // Blanks go first so that the quotes are tested at the very ends. The size check keeps a lone
  // quote from counting as both the opening and the closing one; text without a pair of quotes
  // passes through as it is, so both COUNT and "COUNT" give COUNT.
  Text a = TrimBlanks(args);
  if (a.size() >= 2 && a.front() == kQuote && a.back() == kQuote) a = a.substr(1, a.size() - 2);
  return a;
}

}  // namespace

// The flag at index i belongs to the parameter at index i, so both arrays must grow together;
// appending to one alone would shift every later flag.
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
  // The module stays empty, which makes each entry global, and initialized keeps its default of
  // true, so VARSTATE answers #HAS_VALUE for them.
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
  // Runs on each read and takes the axis values from axes_ at that moment, so no stored copy can
  // go stale. The captured this ties the getter to this one cell object, which must not be copied
  // or moved.
  axisAct.get = [this] {
    Text out = u"{E6AXIS: ";
    // Each A value may end in a comma because the E values follow; in the second loop index 5 (E6)
    // closes the aggregate instead.
    for (std::size_t i = 0; i < 6; ++i)
      out += u"A" + Number(static_cast<int>(i + 1)) + u" " + FormatDouble(axes_.axes[i]) + u", ";
    for (std::size_t i = 0; i < 6; ++i) {
      out += u"E" + Number(static_cast<int>(i + 1)) + u" " + FormatDouble(axes_.external[i]);
      out += i < 5 ? u", " : u"}";
    }
    return out;
  };
  DefineComputed(std::move(axisAct));
  // A move changes no stored value of this variable, so it has to be listed here for its watches
  // to report moves.
  AddAxisDependent(u"$AXIS_VALUES");

  ComputedVariable posAct;
  posAct.name = u"$POS_ACT";
  posAct.type = u"E6POS";
  // The position depends on $TOOL, $BASE and $IPO_MODE as well as on the axes, so it is worked out
  // when read.
  posAct.get = [this] { return CurrentPositionValue(u"E6POS"); };
  DefineComputed(std::move(posAct));
  AddAxisDependent(u"$POS_ACT");
}

void VirtualCell::AddBuiltinFunctions() {
  AddFunction(u"GET_DECL_PLACE", [this](TextView module, TextView args) {
    // The name is looked up under the module the expression was asked in, then among the globals.
    const Variable* v = Resolve(module, QuotedArgument(args));
    // KeyNotFound matters here: FailureRecord turns that code into VarUnknown, any other into
    // ExprFailed.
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
    // An undeclared name is a regular answer here, where the two functions above throw.
    if (!v) return Text(u"#NOT_DECLARED");
    // A computed variable has a getter and counts as having a value, whatever its initialized flag
    // says.
    return Text(v->get || v->decl.initialized ? u"#HAS_VALUE" : u"#NO_VALUE");
  });
}

void VirtualCell::AddBuiltinTexts() {
  AddMessageText(kCellMessageModule, u"VarUnknown", u"Unknown variable %1");
  AddMessageText(kCellMessageModule, u"VarWriteProtected", u"Variable %1 is write-protected");
  // The numbers refer to the order of the parameters, not of the words: the record must list
  // variable, value, type.
  AddMessageText(kCellMessageModule, u"VarValueInvalid", u"Value %2 does not fit variable %1 of type %3");
  AddMessageText(kCellMessageModule, u"VarFault", u"Access to variable %1 failed");
  AddMessageText(kCellMessageModule, u"ExprFailed", u"Expression %1 failed: %2");
}

CellMessage VirtualCell::FailureRecord(TextView expression, const std::exception& failure) const {
  if (const auto* e = dynamic_cast<const Error*>(&failure)) {
    // The thrown text is dropped in this case; the record carries only the expression as passed
    // in.
    if (e->Code() == ErrorCode::KeyNotFound) return CellError(u"VarUnknown", {expression});
    return CellError(u"ExprFailed", {expression, e->Message()});
  }
  return CellError(u"ExprFailed", {expression, FromUtf8(failure.what())});
}

// Parameters are added with the database flag false, so a variable name or value is taken as plain
// text and not as a message key. The number stays 0 and the time stamp unset.
CellMessage VirtualCell::CellError(TextView key, std::initializer_list<TextView> params) const {
  CellMessage m;
  m.type = eMessageTypeQuitt;
  m.module = kCellMessageModule;
  m.cause = kCellMessageModule;
  m.key = key;
  for (TextView p : params) m.AddParam(p);
  return m;
}

}  // namespace OrvaForm
