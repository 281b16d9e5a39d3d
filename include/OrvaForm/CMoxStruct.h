#pragma once
// CMoxStruct: one position or frame of the robot (X, Y, Z in millimetres,
// A about Z, B about Y, C about X in degrees, external axes E1..E6) and the
// operations the touch-up of taught points needs: reading a position
// aggregate into numbers, reading and writing point variables through the
// host object, axis-to-Cartesian conversion, frame composition, and the
// distance and rotation measures of the tolerance check.
//
//   auto mox = SharedMoxStruct();
//   auto p = mox->FillFrameStruc(u"{E6POS: X 3, Y 4, Z 0, A 90}");
//   mox->CartesianDist(p) == 5.0;
//   mox->ACos(mox->RotAngle(p)) == 90.0;                 // (within rounding)
//   mox->GetMasterCoordinates(host, Variant(u"C:\\ORC\\R1\\Program\\prog.src"), u"P1");
//   // "/M" point, or the "/X" point copied to a new master point
//
// Point variables are addressed as the module path, "/", a prefix ("X" the
// taught point, "M" its master copy) and the point name. Every host
// operation that fails passes its Error on to the caller; a null host is
// Error(ObjectRequired). A false answer from the host gives "" (or false).

#include <cstdint>
#include <memory>

#include "OrvaForm/Object.h"
#include "OrvaForm/TechHandler.h"
#include "OrvaForm/Text.h"
#include "OrvaForm/Variant.h"

namespace OrvaForm {

class CMoxStruct;
using CMoxStructPtr = std::shared_ptr<CMoxStruct>;

// One position or frame of the robot, read from and written to its text.
class CMoxStruct : public Object {
 public:
  // The fields, each read and written without checks (all 0 at first).
  double X() const noexcept { return x_; }
  void X(double v) noexcept { x_ = v; }
  // Y in millimetres.
  double Y() const noexcept { return y_; }
  void Y(double v) noexcept { y_ = v; }
  // Z in millimetres.
  double Z() const noexcept { return z_; }
  void Z(double v) noexcept { z_ = v; }
  // A, the rotation about Z, in degrees.
  double A() const noexcept { return a_; }
  void A(double v) noexcept { a_ = v; }
  // B, the rotation about Y, in degrees.
  double B() const noexcept { return b_; }
  void B(double v) noexcept { b_ = v; }
  // C, the rotation about X, in degrees.
  double C() const noexcept { return c_; }
  void C(double v) noexcept { c_ = v; }
  // External axis E1.
  double E1() const noexcept { return e_[0]; }
  void E1(double v) noexcept { e_[0] = v; }
  // External axis E2.
  double E2() const noexcept { return e_[1]; }
  void E2(double v) noexcept { e_[1] = v; }
  // External axis E3.
  double E3() const noexcept { return e_[2]; }
  void E3(double v) noexcept { e_[2] = v; }
  // External axis E4.
  double E4() const noexcept { return e_[3]; }
  void E4(double v) noexcept { e_[3] = v; }
  // External axis E5.
  double E5() const noexcept { return e_[4]; }
  void E5(double v) noexcept { e_[4] = v; }
  // External axis E6.
  double E6() const noexcept { return e_[5]; }
  void E6(double v) noexcept { e_[5] = v; }
  // External axis i (1..6); SubscriptOutOfRange outside.
  double E(int i) const;
  void E(int i, double v);
  // The aggregate's type name ("E6POS"); "" at first.
  const Text& StrucType() const noexcept { return strucType_; }
  void StrucType(TextView v) { strucType_ = Text(v); }

  // The number after the first occurrence of strElement in strComponent;
  // 0 when strElement is missing or no number follows.
  double Comp2Double(TextView strComponent, TextView strElement) const;
  // The number at the start of the text; 0 when there is none.
  double Comp2Double2(TextView strComponent) const;
  // A new object filled from the aggregate's components X..C and E1..E6
  // and its type; all zero for a text that is no aggregate. Never fails.
  CMoxStructPtr FillFrameStruc(TextView strMoxFrame) const;

  // strFrame1 composed with the inverse of strFrame2 as the controller
  // computes it ("INV_POS(" ... ")" and ":"); "" when either read fails.
  Text FrameLink(const TechHandlerPtr& objTechHandler, TextView strFrame1, TextView strFrame2) const;
  // The value of strVariable, an axis value converted to Cartesian;
  // strOrgCoordinates receives the value as read. "" when not read.
  Text GetCartesianCoordinates(const TechHandlerPtr& objTechHandler, TextView strVariable,
                               Text& strOrgCoordinates) const;
  // As above, without the value as read.
  Text GetCartesianCoordinates(const TechHandlerPtr& objTechHandler, TextView strVariable) const;
  // The value text of strVariable; "" when not read. strOrgCoordinates is
  // not used.
  Text GetCoordinates(const TechHandlerPtr& objTechHandler, TextView strVariable) const;
  Text GetCoordinates(const TechHandlerPtr& objTechHandler, TextView strVariable, Text& strOrgCoordinates) const;
  // The Cartesian master position of the point strXPoint of the data file
  // strFileName: the "M" point, or else the "X" point, from which the
  // master point is then created (its value as read). "" when neither exists.
  Text GetMasterCoordinates(const TechHandlerPtr& objTechHandler, const Variant& strFileName, TextView strXPoint) const;
  // Writes strData into strFileName "/" strPrefix strPointName, declaring
  // the variable first when it does not exist ("DECL E6POS MP1=..." or
  // E6AXIS for an axis value). The host's answer.
  bool SetCoordinates(const TechHandlerPtr& objTechHandler, const Variant& strFileName, TextView strPrefix,
                      TextView strPointName, TextView strData) const;
  // True when the text contains "E6AXIS" (exact case).
  bool IsAxis(TextView strPos) const;
  // False only when strVar was read and its value, trimmed, is not "TRUE"
  // in any case; strResult receives the value read ("" when none).
  bool IsUserModeTouchupAllowed(const TechHandlerPtr& objTechHandler, TextView strVar, Text& strResult) const;
  bool IsUserModeTouchupAllowed(const TechHandlerPtr& objTechHandler, TextView strVar) const;
  // The number of external axes ("$EX_AX_NUM"); 0 when not read.
  std::int16_t GetExtAxNum(const TechHandlerPtr& objTechHandler) const;
  // The Cartesian value of an axis value (the controller's "FORWARD");
  // "" when not read.
  Text AxisToPos(const TechHandlerPtr& objTechHandler, TextView strMoxAxis) const;

  // The length of A's position, or with B the distance between both
  // positions; orientation and external axes do not count. A null A is
  // ObjectRequired; an overflow is Error(Overflow).
  double CartesianDist(const CMoxStructPtr& MoxFrameA, const CMoxStructPtr& MoxFrameB = nullptr) const;
  // The cosine of the rotation angle of the frame's orientation: (trace of
  // Rz(A)·Ry(B)·Rx(C) - 1) / 2. Zero angles give 1.
  double RotAngle(const CMoxStructPtr& Frame) const;
  // Degrees from a cosine: 90 for |nVal| <= 0.00001, else
  // atan(sqrt(1 - nVal²) / nVal) (between -90 and 0 for negative values).
  // |nVal| > 1 is Error(InvalidArgument).
  double ACos(double nVal) const;
  // Sets E1..E6 of objMoxStruc to |A.Ei - B.Ei|, returns it and empties the
  // caller's reference. Null arguments are ObjectRequired.
  CMoxStructPtr AddExtAxisDistToStruc(CMoxStructPtr& objMoxStruc, const CMoxStructPtr& MoxStrucA,
                                      const CMoxStructPtr& MoxStrucB) const;

  Text TypeName() const override { return u"CMoxStruct"; }

 private:
  double x_ = 0, y_ = 0, z_ = 0, a_ = 0, b_ = 0, c_ = 0;
  double e_[6] = {0, 0, 0, 0, 0, 0};
  Text strucType_;
};

// The instance the library shares, made on first use.
const CMoxStructPtr& SharedMoxStruct();
// Drops the shared instance; the next use makes a fresh one. Never fails.
void ReleaseSharedMoxStruct() noexcept;

}  // namespace OrvaForm
