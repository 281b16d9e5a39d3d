/*
 * Turns frames into 4x4 transforms and back in order to compose and invert them and to run a chain
 * of six joints, and reads and prints frames as text. ToMatrix and FromMatrix are the two ends of
 * that path, so a composed, inverted or computed frame comes out with its angles in FromMatrix's
 * normal form, whatever angles went in. Results keep full precision until Rounded, through which
 * FrameComponents prints.
 */
#include "simulator/CellGeometry.h"

#include <Eigen/Geometry>
#include <cmath>

#include "OrvaForm/CStruct.h"
#include "OrvaForm/Error.h"
#include "OrvaForm/Variant.h"

namespace OrvaForm {

namespace {

constexpr double kPi = 3.14159265358979323846;
double Rad(double degrees) { return degrees * kPi / 180.0; }
double Deg(double radians) { return radians * 180.0 / kPi; }

Eigen::Isometry3d ToMatrix(const CellFrame& f) {
  Eigen::Isometry3d t = Eigen::Isometry3d::Identity();
  t.linear() = (Eigen::AngleAxisd(Rad(f.a), Eigen::Vector3d::UnitZ()) *
                Eigen::AngleAxisd(Rad(f.b), Eigen::Vector3d::UnitY()) *
                Eigen::AngleAxisd(Rad(f.c), Eigen::Vector3d::UnitX()))
                   .toRotationMatrix();
  t.translation() = Eigen::Vector3d(f.x, f.y, f.z);
  return t;
}

// B 120 with A and C 0 comes back as B 60 with A and C a half turn: the same orientation in other
// numbers.
CellFrame FromMatrix(const Eigen::Isometry3d& t) {
  const Eigen::Matrix3d r = t.linear();
  CellFrame f;
  f.x = t.translation().x();
  f.y = t.translation().y();
  f.z = t.translation().z();
  // r(0,0) and r(1,0) are cos A cos B and sin A cos B. Their hypotenuse is never negative, which
  // keeps B within -90 to 90.
  const double cosB = std::hypot(r(0, 0), r(1, 0));
  f.b = Deg(std::atan2(-r(2, 0), cosB));
  if (cosB > 1e-9) {
    f.a = Deg(std::atan2(r(1, 0), r(0, 0)));
    f.c = Deg(std::atan2(r(2, 1), r(2, 2)));
  } else {  // B at +-90: only A - C (or A + C) is defined; C is taken as 0
    // With C at 0 the second column is (-sin A, cos A, 0), while the entries used above are close
    // to 0 and would give a chance angle.
    f.a = Deg(std::atan2(-r(0, 1), r(1, 1)));
    f.c = 0;
  }
  return f;
}

Eigen::Isometry3d JointMatrix(const DhJoint& j, double axis) {
  const double theta = Rad(j.direction * axis + j.offset);
  Eigen::Isometry3d t = Eigen::Isometry3d::Identity();
  t.rotate(Eigen::AngleAxisd(theta, Eigen::Vector3d::UnitZ()));
  t.translate(Eigen::Vector3d(j.a, 0, j.d));
  t.rotate(Eigen::AngleAxisd(Rad(j.alpha), Eigen::Vector3d::UnitX()));
  return t;
}

double Clean(double v, double step) {
  // Beyond 2^53 steps a double holds no finer digits to round away, and
  // v / step could overflow.
  if (std::fabs(v) >= 9007199254740992.0 * step) return v;
  double r = std::round(v / step) * step;
  // At a step of 1e-6, -0.0000002 rounds to -0; the assignment drops the sign.
  if (std::fabs(r) < step / 2) r = 0;
  return r;
}

double CleanAngle(double degrees) {
  // Rounding goes first, so that -179.9999999 becomes -180 and then 180.
  double d = Clean(degrees, 1e-6);
  if (d <= -180) d += 360;
  if (d > 180) d -= 360;
  return d == 0 ? 0 : d;
}

Text Num(double v) { return FormatDouble(v); }

}  // namespace

CellFrame Compose(const CellFrame& f1, const CellFrame& f2) { return FromMatrix(ToMatrix(f1) * ToMatrix(f2)); }

CellFrame Inverse(const CellFrame& f) { return FromMatrix(ToMatrix(f).inverse()); }

CellFrame Rounded(const CellFrame& f) {
  return CellFrame{Clean(f.x, 1e-6), Clean(f.y, 1e-6), Clean(f.z, 1e-6),
                   CleanAngle(f.a),  CleanAngle(f.b),  CleanAngle(f.c)};
}

KinematicModel KinematicModel::Default() {
  KinematicModel m;
  // Values stand in the order d, a, alpha, offset, direction. At the axes {0, -90, 90, 0, 0, 0}
  // they add up to X = 25 + 515 = 540 and Z = 400 + 560 + 35 - 80 = 915.
  m.joints = {DhJoint{400, 25, -90, 0, 1}, DhJoint{0, 560, 0, 0, 1},  DhJoint{0, 35, -90, -90, 1},
              DhJoint{515, 0, 90, 0, 1},   DhJoint{0, 0, -90, 90, 1}, DhJoint{80, 0, 0, 0, 1}};
  m.flange = CellFrame{};
  return m;
}

CellFrame KinematicModel::Forward(const std::array<double, 6>& axes) const {
  Eigen::Isometry3d t = Eigen::Isometry3d::Identity();
  for (std::size_t i = 0; i < joints.size(); ++i) t = t * JointMatrix(joints[i], axes[i]);
  return FromMatrix(t * ToMatrix(flange));
}

std::vector<std::array<double, 3>> KinematicModel::Links(const std::array<double, 6>& axes) const {
  std::vector<std::array<double, 3>> points{{0, 0, 0}};
  auto add = [&points](const Eigen::Isometry3d& t) {
    const Eigen::Vector3d p = t.translation();
    // An exact comparison is enough, since a move by 0 leaves the coordinates as they were. The
    // default arm at home gives 7 points.
    if (p != Eigen::Vector3d(points.back()[0], points.back()[1], points.back()[2]))
      points.push_back({p.x(), p.y(), p.z()});
  };
  Eigen::Isometry3d t = Eigen::Isometry3d::Identity();
  for (std::size_t i = 0; i < joints.size(); ++i) {
    const DhJoint& j = joints[i];
    // The same product as in JointMatrix, taken apart so that the corner between d and a becomes a
    // point; the two must change together.
    t.rotate(Eigen::AngleAxisd(Rad(j.direction * axes[i] + j.offset), Eigen::Vector3d::UnitZ()));
    t.translate(Eigen::Vector3d(0, 0, j.d));
    add(t);
    t.translate(Eigen::Vector3d(j.a, 0, 0));
    add(t);
    t.rotate(Eigen::AngleAxisd(Rad(j.alpha), Eigen::Vector3d::UnitX()));
  }
  add(t * ToMatrix(flange));
  return points;
}

std::optional<CellFrame> ParseFrame(TextView aggregate, const CellFrame& base) {
  CStruct s;
  if (!s.Init(aggregate)) return std::nullopt;
  CellFrame f = base;
  struct Slot {
    const char16_t* name;
    double CellFrame::*field;
  };
  static const Slot kSlots[] = {{u"X", &CellFrame::x}, {u"Y", &CellFrame::y}, {u"Z", &CellFrame::z},
                                {u"A", &CellFrame::a}, {u"B", &CellFrame::b}, {u"C", &CellFrame::c}};
  for (const Slot& slot : kSlots) {
    Text value;
    if (!s.ShowVar(slot.name, value)) continue;
    try {
      f.*slot.field = ParseNumber(TrimBlanks(value));
    } catch (const Error&) {
      return std::nullopt;
    }
    if (!std::isfinite(f.*slot.field)) return std::nullopt;
  }
  return f;
}

Text FrameComponents(const CellFrame& frame) {
  // Tested before rounding, because Clean hands an infinity back unchanged and it would reach the
  // text.
  for (double v : {frame.x, frame.y, frame.z, frame.a, frame.b, frame.c})
    if (!std::isfinite(v)) throw Error(ErrorCode::Overflow, "floating-point overflow in a frame");
  const CellFrame f = Rounded(frame);
  return u"X " + Num(f.x) + u", Y " + Num(f.y) + u", Z " + Num(f.z) + u", A " + Num(f.a) + u", B " + Num(f.b) +
         u", C " + Num(f.c);
}

}  // namespace OrvaForm
