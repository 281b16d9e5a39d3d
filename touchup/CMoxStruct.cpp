/*
 * Reads robot positions as text from the host and does the geometry a touch-up check needs.
 * Position texts are fetched through Read, turned into numbers by FillFrameStruc, and then
 * measured by CartesianDist, RotAngle with ACos, and AddExtAxisDistToStruc. Conversions between
 * axis and Cartesian values and the linking of frames are left to the host, which evaluates
 * expressions built here. An empty text stands for a value the host could not give, while a
 * missing object raises an error. One shared instance is made on demand and can be released and
 * made anew.
 */
#include "OrvaForm/CMoxStruct.h"

#include <cmath>
#include <string>

#include "OrvaForm/CStruct.h"
#include "OrvaForm/CTools.h"
#include "OrvaForm/Error.h"

namespace OrvaForm {

namespace {

// The value of pi the angle conversions use (15 digits, on purpose).
constexpr double kPi = 3.14159265358979;

double Radians(double degrees) { return degrees * kPi / 180.0; }

// Raises ObjectRequired for a null pointer, so that callers may dereference the host afterwards.
const TechHandler& Host(const TechHandlerPtr& host) {
  if (!host) throw Error(ErrorCode::ObjectRequired, "the host object is missing");
  return *host;
}

const CMoxStruct& Frame(const CMoxStructPtr& frame) {
  if (!frame) throw Error(ErrorCode::ObjectRequired, "the position object is missing");
  return *frame;
}

// Rejects NaN as well as infinity. A NaN would otherwise pass a later limit check unnoticed, since
// comparing it with > is false.
double Finite(double value) {
  if (!std::isfinite(value)) throw Error(ErrorCode::Overflow, "floating-point overflow in the geometry");
  return value;
}

// The host's value of an expression; "" when the host says it is not valid.
Text Read(const TechHandlerPtr& host, TextView expression) {
  // Called for its null check alone; the reference is not needed.
  Host(host);
  Text value;
  bool valid = false;
  host->ReadVariable(expression, value, u"", valid);
  // Whatever the host left in value is dropped when it is not valid, so callers need to test only
  // for an empty text.
  return valid ? value : Text();
}

}  // namespace

// Axes are numbered 1 to 6 as in E1 to E6, while the array starts at 0: axis 6 is e_[5].
double CMoxStruct::E(int i) const {
  if (i < 1 || i > 6) throw Error(ErrorCode::SubscriptOutOfRange, "external axis " + std::to_string(i));
  return e_[i - 1];
}

void CMoxStruct::E(int i, double v) {
  if (i < 1 || i > 6) throw Error(ErrorCode::SubscriptOutOfRange, "external axis " + std::to_string(i));
  e_[i - 1] = v;
}

// Takes the number behind the first occurrence of the element's name: "X 12.5" with "X" leaves
// "12.5" to convert. A missing name and an unreadable number both give 0, so the result cannot
// tell them from a real 0.
double CMoxStruct::Comp2Double(TextView strComponent, TextView strElement) const {
  const auto at = strComponent.find(strElement);
  if (at == TextView::npos) return 0;
  double value = 0;
  return SharedTools()->Str2Double(TrimBlanks(strComponent.substr(at + strElement.size())), value) ? value : 0;
}

double CMoxStruct::Comp2Double2(TextView strComponent) const {
  double value = 0;
  return SharedTools()->Str2Double(strComponent, value) ? value : 0;
}

// Returns a new object even when the text is no aggregate; components the text does not hold keep
// their initial values.
CMoxStructPtr CMoxStruct::FillFrameStruc(TextView strMoxFrame) const {
  auto frame = Create<CMoxStruct>();
  CStruct aggregate;
  if (!aggregate.Init(strMoxFrame)) return frame;
  struct Slot {
    const char16_t* name;
    // This pointer type selects the overload that takes a double, the setter, so one loop can fill
    // all twelve components.
    void (CMoxStruct::*set)(double);
  };
  static const Slot kSlots[] = {
      {u"X", &CMoxStruct::X},   {u"Y", &CMoxStruct::Y},   {u"Z", &CMoxStruct::Z},   {u"A", &CMoxStruct::A},
      {u"B", &CMoxStruct::B},   {u"C", &CMoxStruct::C},   {u"E1", &CMoxStruct::E1}, {u"E2", &CMoxStruct::E2},
      {u"E3", &CMoxStruct::E3}, {u"E4", &CMoxStruct::E4}, {u"E5", &CMoxStruct::E5}, {u"E6", &CMoxStruct::E6},
  };
  try {
    for (const Slot& slot : kSlots) {
      Text value;
      if (aggregate.ShowVar(slot.name, value)) ((*frame).*slot.set)(Comp2Double2(value));
    }
  } catch (const Error&) {
    // a number beyond the double range leaves the rest at 0
  }
  // Outside the try block, so the type is still taken over when a number failed; components set
  // before the failure keep their values as well.
  Text type;
  if (aggregate.GetType(type)) frame->StrucType(type);
  return frame;
}

// Builds strFrame1 : INV_POS(strFrame2) in two host calls, the inverse first, and returns an empty
// text if either is not valid.
Text CMoxStruct::FrameLink(const TechHandlerPtr& objTechHandler, TextView strFrame1, TextView strFrame2) const {
  const Text inverse = Read(objTechHandler, u"INV_POS(" + Text(strFrame2) + u")");
  if (inverse.empty()) return {};
  return Read(objTechHandler, Text(strFrame1) + u":" + inverse);
}

Text CMoxStruct::GetCartesianCoordinates(const TechHandlerPtr& objTechHandler, TextView strVariable,
                                         Text& strOrgCoordinates) const {
  Text value = Read(objTechHandler, strVariable);
  if (value.empty()) return {};
  // The value as read, which may still be an axis position while the return value is Cartesian.
  // When the read fails the caller's text is left unchanged.
  strOrgCoordinates = value;
  return IsAxis(value) ? AxisToPos(objTechHandler, value) : value;
}

Text CMoxStruct::GetCartesianCoordinates(const TechHandlerPtr& objTechHandler, TextView strVariable) const {
  Text original;
  return GetCartesianCoordinates(objTechHandler, strVariable, original);
}

Text CMoxStruct::GetCoordinates(const TechHandlerPtr& objTechHandler, TextView strVariable) const {
  return Read(objTechHandler, strVariable);
}

Text CMoxStruct::GetCoordinates(const TechHandlerPtr& objTechHandler, TextView strVariable, Text&) const {
  return Read(objTechHandler, strVariable);
}

// Prefers the master point, for P1 the variable MP1. Without one, the taught point XP1 is returned
// and also stored as the new master, so a mere query can change the program.
Text CMoxStruct::GetMasterCoordinates(const TechHandlerPtr& objTechHandler, const Variant& strFileName,
                                      TextView strXPoint) const {
  const Text file = strFileName.ToText();
  Text master = GetCartesianCoordinates(objTechHandler, file + u"/M" + Text(strXPoint));
  if (!master.empty()) return master;
  Text asRead;
  Text taught = GetCartesianCoordinates(objTechHandler, file + u"/X" + Text(strXPoint), asRead);
  if (taught.empty()) return {};
  // Stores the text as it was read, so an axis point gets an axis master although the caller
  // receives Cartesian values. The outcome of the store does not affect the return value.
  SetCoordinates(objTechHandler, strFileName, u"M", strXPoint, asRead);
  return taught;
}

bool CMoxStruct::SetCoordinates(const TechHandlerPtr& objTechHandler, const Variant& strFileName, TextView strPrefix,
                                TextView strPointName, TextView strData) const {
  const Text file = strFileName.ToText();
  const Text name = Text(strPrefix) + Text(strPointName);
  // A variable whose value cannot be read counts as undeclared and gets a new declaration, such as
  // DECL E6POS MP1=... for the prefix M and the point P1.
  const bool declared = !GetCoordinates(objTechHandler, file + u"/" + name).empty();
  const Text type = IsAxis(strData) ? u"E6AXIS" : u"E6POS";
  bool done = false;
  if (!declared) {
    objTechHandler->InsertDeclaration(file, 2, u"DECL " + type + u" " + name + u"=" + Text(strData), done);
  } else {
    objTechHandler->WriteVariable(file + u"/" + name, strData, done);
  }
  return done;
}

bool CMoxStruct::IsAxis(TextView strPos) const { return strPos.find(u"E6AXIS") != TextView::npos; }

bool CMoxStruct::IsUserModeTouchupAllowed(const TechHandlerPtr& objTechHandler, TextView strVar,
                                          Text& strResult) const {
  strResult.clear();
  // Read is not used here because it would merge two cases: a variable that is not valid gives
  // true, while a valid but empty one gives false.
  Host(objTechHandler);
  bool valid = false;
  objTechHandler->ReadVariable(strVar, strResult, u"", valid);
  if (!valid) return true;
  return ToUpper(TrimBlanks(strResult)) == u"TRUE";
}

bool CMoxStruct::IsUserModeTouchupAllowed(const TechHandlerPtr& objTechHandler, TextView strVar) const {
  Text result;
  return IsUserModeTouchupAllowed(objTechHandler, strVar, result);
}

// Gives 0 when the host has no value or the text is no number, which callers can treat as having
// no external axes.
std::int16_t CMoxStruct::GetExtAxNum(const TechHandlerPtr& objTechHandler) const {
  const Text value = Read(objTechHandler, u"$EX_AX_NUM");
  std::int16_t number = 0;
  return !value.empty() && SharedTools()->Str2Int(value, number) ? number : std::int16_t{0};
}

Text CMoxStruct::AxisToPos(const TechHandlerPtr& objTechHandler, TextView strMoxAxis) const {
  return Read(objTechHandler, u"FORWARD (" + Text(strMoxAxis) + u",0)");
}

double CMoxStruct::CartesianDist(const CMoxStructPtr& MoxFrameA, const CMoxStructPtr& MoxFrameB) const {
  const CMoxStruct& a = Frame(MoxFrameA);
  // Without a second frame the distance is taken from the origin: X 3, Y 4, Z 0 gives 5. The first
  // frame is required.
  if (!MoxFrameB) return Finite(std::sqrt(a.x_ * a.x_ + a.y_ * a.y_ + a.z_ * a.z_));
  const CMoxStruct& b = *MoxFrameB;
  const double dx = a.x_ - b.x_, dy = a.y_ - b.y_, dz = a.z_ - b.z_;
  return Finite(std::sqrt(dx * dx + dy * dy + dz * dz));
}

// Returns the cosine of the rotation angle, not the angle: half of the rotation matrix's trace
// minus 1. With A, B and C at 0 it is (1 + 1 + 0 + 1 - 1) * 0.5 = 1; with A at 90 degrees it is 0.
double CMoxStruct::RotAngle(const CMoxStructPtr& Frame_) const {
  const CMoxStruct& f = Frame(Frame_);
  const double a = Radians(f.a_), b = Radians(f.b_), c = Radians(f.c_);
  return Finite((std::cos(a) * std::cos(b) + std::cos(a) * std::cos(c) + std::sin(a) * std::sin(b) * std::sin(c) +
                 std::cos(b) * std::cos(c) - 1) *
                0.5);
}

double CMoxStruct::ACos(double nVal) const {
  // The formula below divides by nVal, so values around 0 are answered directly. For 0.5 it gives
  // atan(0.866 / 0.5), which is 60 degrees.
  if (std::fabs(nVal) <= 0.00001) return 90;
  // Written as a negated comparison so that NaN is refused too.
  if (!(std::fabs(nVal) <= 1))
    throw Error(ErrorCode::InvalidArgument, "the arc cosine of a value beyond -1..1 has no real value");
  return std::atan(std::sqrt(1 - nVal * nVal) / nVal) * 180 / kPi;
}

// Overwrites the external axes of objMoxStruc with the absolute differences and hands that same
// object back. The caller's pointer is null afterwards, so anything else needed from it must be
// read before the call.
CMoxStructPtr CMoxStruct::AddExtAxisDistToStruc(CMoxStructPtr& objMoxStruc, const CMoxStructPtr& MoxStrucA,
                                                const CMoxStructPtr& MoxStrucB) const {
  Frame(objMoxStruc);
  const CMoxStruct& a = Frame(MoxStrucA);
  const CMoxStruct& b = Frame(MoxStrucB);
  for (int i = 0; i < 6; ++i) objMoxStruc->e_[i] = std::fabs(a.e_[i] - b.e_[i]);
  CMoxStructPtr result = std::move(objMoxStruc);
  objMoxStruc.reset();
  return result;
}

namespace {
CMoxStructPtr& SharedSlot() {
  static CMoxStructPtr instance;
  return instance;
}
}  // namespace

// The reference is to the slot itself, which ReleaseSharedMoxStruct empties. Code that must keep
// the instance across a release needs its own copy of the pointer.
const CMoxStructPtr& SharedMoxStruct() {
  CMoxStructPtr& slot = SharedSlot();
  if (!slot) slot = Create<CMoxStruct>();
  return slot;
}

void ReleaseSharedMoxStruct() noexcept { SharedSlot().reset(); }

}  // namespace OrvaForm
