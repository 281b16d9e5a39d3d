// The robot of the virtual cell: its kinematics, the Cartesian position in
// a tool and a base, and the geometry functions of the expression language
// ("FORWARD", "INV_POS" and the composition operator ":").

#include <algorithm>
#include <string>

#include "OrvaForm/CStruct.h"
#include "OrvaForm/Error.h"
#include "OrvaForm/Variant.h"
#include "simulator/VirtualCell.h"
#include "simulator/VirtualCellText.h"

namespace OrvaForm {

using cell_text::Upper;

namespace {

Text Number(std::int64_t n) { return FromAscii(std::to_string(n)); }

// True for one aggregate "{...}" (not for "{...}:{...}").
bool IsAggregateText(TextView text) {
  const Text t = TrimBlanks(text);
  if (t.size() < 2 || t.front() != u'{' || t.back() != u'}') return false;
  int depth = 0;
  bool quoted = false;
  for (std::size_t i = 0; i < t.size(); ++i) {
    // Braces inside double quotes belong to a string and must not change the depth.
    if (t[i] == u'"') quoted = !quoted;
    if (quoted) continue;
    if (t[i] == u'{') ++depth;
    // The first brace that brings the depth back to 0 must be the last character. In "{A 1}:{B 2}"
    // that happens at index 4 of 11 characters, so the text is not one aggregate.
    if (t[i] == u'}' && --depth == 0) return i + 1 == t.size();
  }
  return false;
}

bool IsStructureTypeName(TextView type) {
  const Text upper = ToUpper(TrimBlanks(type));
  return upper == u"POS" || upper == u"E6POS" || upper == u"FRAME" || upper == u"AXIS" || upper == u"E6AXIS";
}

// The position of the last top-level occurrence of c (outside braces,
// brackets, parentheses and double quotes); npos when there is none.
std::size_t LastTopLevel(TextView text, char16_t c) {
  // Later matches overwrite earlier ones: for "a:b:c" and ':' the result is 3. Brackets of all
  // three kinds share one depth, so the colon in "{POS: X 1}" is not found.
  int depth = 0;
  bool quoted = false;
  std::size_t found = TextView::npos;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t ch = text[i];
    if (ch == u'"') quoted = !quoted;
    if (quoted) continue;
    if (ch == u'{' || ch == u'(' || ch == u'[') ++depth;
    else if (ch == u'}' || ch == u')' || ch == u']') --depth;
    else if (ch == c && depth == 0) found = i;
  }
  return found;
}

// Axis values A1..A6 and E1..E6 of an axis aggregate; missing ones are 0.
AxisPosition ParseAxes(TextView aggregate) {
  CStruct s;
  if (!s.Init(aggregate)) throw Error(ErrorCode::InvalidArgument, u"not an axis value: " + Text(aggregate));
  AxisPosition p;
  // An aggregate may name just some axes: "{A1 10}" gives 10 for A1 and 0 for the other eleven
  // values.
  p.axes.fill(0);
  p.external.fill(0);
  for (int i = 0; i < 6; ++i) {
    Text value;
    if (s.ShowVar(u"A" + Number(i + 1), value)) p.axes[static_cast<std::size_t>(i)] = ParseNumber(TrimBlanks(value));
    if (s.ShowVar(u"E" + Number(i + 1), value))
      p.external[static_cast<std::size_t>(i)] = ParseNumber(TrimBlanks(value));
  }
  return p;
}

Text AxisComponents(const AxisPosition& p, bool withExternal) {
  Text out;
  for (std::size_t i = 0; i < 6; ++i)
    out += (i ? u", A" : u"A") + Number(static_cast<int>(i + 1)) + u" " + FormatDouble(p.axes[i]);
  if (withExternal)
    for (std::size_t i = 0; i < 6; ++i)
      out += u", E" + Number(static_cast<int>(i + 1)) + u" " + FormatDouble(p.external[i]);
  return out;
}

}  // namespace

void VirtualCell::Kinematics(const KinematicModel& model) {
  model_ = model;
  // A new model changes the Cartesian position although the axes have not moved, so watches that
  // depend on it have to be told.
  NotifyAxisDependents();
}

bool VirtualCell::IsExternalTcp(TextView ipoMode) { return ToUpper(TrimBlanks(ipoMode)) == u"#FIXED_TOOL"; }

CellFrame VirtualCell::FrameOf(TextView module, TextView text, TextView fallback) const {
  Text source = TrimBlanks(text);
  // The fallback replaces an empty text only; a text that cannot be evaluated throws instead.
  if (source.empty()) source = Text(fallback);
  Text value = source;
  // An aggregate is parsed as it stands, while other text is evaluated in the given module, so
  // variable names and compositions work here too.
  if (!IsAggregateText(source)) {
    const Evaluation e = Evaluate(module, source);
    if (!e.ok) throw Error(ErrorCode::InvalidArgument, u"no frame: " + source + u" (" + FormatText(e.error) + u")");
    value = e.value;
  }
  const auto frame = ParseFrame(value);
  if (!frame) throw Error(ErrorCode::InvalidArgument, u"no frame: " + source);
  return *frame;
}

CellFrame VirtualCell::CartesianPosition(const std::array<double, 6>& axes, const CellFrame& tool,
                                         const CellFrame& base, bool externalTcp) const {
  const CellFrame flange = model_.Forward(axes);
  // With an external tool the two frames swap roles: the base moves with the flange and is seen
  // from the fixed tool. Without rotations, flange X 500, tool X 50 and base X 100 give -50 + 500
  // + 100 = 550 here, against -100 + 500 + 50 = 450 in the normal case.
  if (externalTcp) return Compose(Compose(Inverse(tool), flange), base);
  return Compose(Compose(Inverse(base), flange), tool);
}

Text VirtualCell::PositionValue(TextView type, const AxisPosition& axes, const CellFrame& tool, const CellFrame& base,
                                bool externalTcp) const {
  const Text upper = ToUpper(TrimBlanks(type));
  // The axis types return before the kinematics are used, so tool and base have no effect on them.
  if (upper == u"E6AXIS") return u"{E6AXIS: " + AxisComponents(axes, true) + u"}";
  if (upper == u"AXIS") return u"{AXIS: " + AxisComponents(axes, false) + u"}";
  const Text frame = FrameComponents(CartesianPosition(axes.axes, tool, base, externalTcp));
  if (upper == u"FRAME") return u"{FRAME: " + frame + u"}";
  if (upper == u"POS") return u"{POS: " + frame + u"}";
  if (upper == u"E6POS") {
    Text out = u"{E6POS: " + frame;
    for (std::size_t i = 0; i < 6; ++i)
      out += u", E" + Number(static_cast<int>(i + 1)) + u" " + FormatDouble(axes.external[i]);
    return out + u"}";
  }
  throw Error(ErrorCode::InvalidArgument, u"no position type: " + Text(type));
}

Text VirtualCell::CurrentPositionValue(TextView type) const {
  // Evaluated without a module. If the mode cannot be read, the tool counts as mounted on the
  // robot, while an unreadable tool or base makes FrameOf throw.
  const Evaluation ipo = Evaluate(u"", u"$IPO_MODE");
  return PositionValue(type, axes_, FrameOf(u"", u"$TOOL", u""), FrameOf(u"", u"$BASE", u""),
                       ipo.ok && IsExternalTcp(ipo.value));
}

Text VirtualCell::ResolveAssignedValue(TextView module, const Variable& target, TextView value) const {
  const Text trimmed = TrimBlanks(value);
  // Just structure targets given by something other than a literal are evaluated; a text that
  // starts with a brace passes through unchanged.
  if (!IsStructureTypeName(target.decl.type) || trimmed.empty() || trimmed.front() == u'{') return Text(value);
  const Evaluation e = Evaluate(module, trimmed);
  // Anything that does not evaluate to one aggregate is handed back as written, so this method
  // reports no error of its own.
  if (e.ok && IsAggregateText(e.value)) return e.value;
  return Text(value);
}

void VirtualCell::AddGeometryFunctions() {
  // FORWARD (axis value, 0): the Cartesian position of the axis value in
  // the current tool and base.
  AddFunction(u"FORWARD", [this](TextView module, TextView args) {
    // Commas inside the aggregate are not top-level, so "{A1 0, A2 -90}, 0" is cut before the
    // final 0. What follows that comma is not evaluated, and without one the whole argument is the
    // axis value.
    const auto comma = LastTopLevel(args, u',');
    Text axisText = TrimBlanks(comma == TextView::npos ? args : args.substr(0, comma));
    if (!IsAggregateText(axisText)) axisText = Value(module, axisText);
    const AxisPosition axes = ParseAxes(axisText);
    const Evaluation ipo = Evaluate(u"", u"$IPO_MODE");
    // The E6POS result takes over the external axes unchanged beside the computed frame.
    return PositionValue(u"E6POS", axes, FrameOf(module, u"$TOOL", u""), FrameOf(module, u"$BASE", u""),
                         ipo.ok && IsExternalTcp(ipo.value));
  });
  // INV_POS (frame): the inverse frame.
  AddFunction(u"INV_POS", [this](TextView module, TextView args) {
    // The result is a plain FRAME; components of the argument beyond the frame are not carried
    // over.
    return u"{FRAME: " + FrameComponents(Inverse(FrameOf(module, args, u""))) + u"}";
  });
  // "f1:f2": f1 followed by f2; the result keeps f1's type and its other
  // components (external axes).
  builtinHandlers_.emplace_back([this](TextView module, TextView expression) -> std::optional<Text> {
    // Splitting at the last colon groups from the left: "a:b:c" becomes "a:b" followed by c, and
    // the left part comes back through this handler when it is evaluated.
    const auto colon = LastTopLevel(expression, u':');
    if (colon == TextView::npos) return std::nullopt;
    const Text leftText = TrimBlanks(expression.substr(0, colon));
    const Text rightText = TrimBlanks(expression.substr(colon + 1));
    // An empty result means that the expression is not a composition, as when one side of the
    // colon is missing.
    if (leftText.empty() || rightText.empty()) return std::nullopt;
    // The left side is reduced to an aggregate first, because its type and remaining components
    // are read from it below as well as its frame.
    const Text left = IsAggregateText(leftText) ? leftText : Value(module, leftText);
    const CellFrame composed = Compose(FrameOf(module, left, u""), FrameOf(module, rightText, u""));
    CStruct s;
    s.Init(left);
    Text type;
    // A left side without a type name gives a result without one.
    Text out = s.GetType(type) ? u"{" + type + u": " : Text(u"{");
    out += FrameComponents(composed);
    for (const auto& [key, name] : s.Items()) {
      const Text upper = ToUpper(name);
      // The six frame components were already written from the composed frame. Others, such as E1,
      // are copied from the left side; those of the right side are dropped.
      if (upper.size() == 1 && Text(u"XYZABC").find(upper) != Text::npos) continue;
      Text value;
      s.ShowVar(name, value);
      out.append(u", ").append(name).append(u" ").append(value);
    }
    return out + u"}";
  });
}

// ---- robot position -------------------------------------------------------

void VirtualCell::MoveAxes(const AxisPosition& position) {
  // Stored before the notification, so that watches evaluated by it see the new position.
  axes_ = position;
  NotifyAxisDependents();
}

void VirtualCell::NotifyAxisDependents() {
  // A name that does not resolve at the moment is skipped but stays in the list for later moves.
  for (const Text& name : axisDependents_)
    if (const Variable* v = Resolve(u"", name)) NotifyWatches(*v);
}

void VirtualCell::AddAxisDependent(TextView name) {
  // Upper-casing lets the search find a name added earlier in another case; a duplicate would
  // notify its watches twice for each move.
  const Text upper = Upper(name);
  if (std::find(axisDependents_.begin(), axisDependents_.end(), upper) == axisDependents_.end())
    axisDependents_.push_back(upper);
}

}  // namespace OrvaForm
