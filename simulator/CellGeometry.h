#pragma once
// Geometry of the virtual cell: frames, their composition and inversion,
// and the robot's kinematic model.
//
// A frame is the position X, Y, Z (millimetres) and the orientation
// A about Z, then B about Y, then C about X (degrees): R = Rz(A)·Ry(B)·Rx(C).
// Composition "F1:F2" is F1 followed by F2 in F1's coordinates.
//
//   CellFrame f{100, 0, 0, 90, 0, 0};
//   Compose(f, CellFrame{10, 0, 0}) == CellFrame{100, 10, 0, 90, 0, 0};
//   Compose(f, Inverse(f))           == CellFrame{};   // (within rounding)
//   KinematicModel::Default().Forward({0, -90, 90, 0, 0, 0})
//       == CellFrame{540, 0, 915, 0, 0, 180};           // the flange at home
//
// The kinematic model is a chain of six joints in the classic
// Denavit-Hartenberg form (per joint: rotation theta about z, offset d along
// z, length a along x, twist alpha about x; theta = direction·axis + offset),
// followed by the fixed flange frame.

#include <array>
#include <optional>
#include <vector>

#include "OrvaForm/Text.h"

namespace OrvaForm {

struct CellFrame {
  double x = 0, y = 0, z = 0;
  double a = 0, b = 0, c = 0;
  friend bool operator==(const CellFrame&, const CellFrame&) = default;
};

// f1 followed by f2 (the controller's "f1:f2").
CellFrame Compose(const CellFrame& f1, const CellFrame& f2);
// The inverse frame: Compose(f, Inverse(f)) is the null frame.
CellFrame Inverse(const CellFrame& f);
// The frame with every value rounded to 1e-6 (and -0 made 0), as the cell
// prints frames; angles into (-180, 180].
CellFrame Rounded(const CellFrame& f);

// One joint of the chain.
struct DhJoint {
  double d = 0;          // along z, mm
  double a = 0;          // along x, mm
  double alpha = 0;      // twist about x, degrees
  double offset = 0;     // added to the axis angle, degrees
  double direction = 1;  // +1 or -1: how the axis value turns the joint
};

struct KinematicModel {
  std::array<DhJoint, 6> joints{};
  CellFrame flange;  // after joint 6

  // A typical six-axis arm of about 1.1 m reach; at the axis position
  // {0, -90, 90, 0, 0, 0} its flange is at X 540, Z 915 pointing down
  // (its z axis, the axis of joint 6, along the world's -z).
  static KinematicModel Default();
  // The flange frame in world coordinates for the axis angles (degrees).
  CellFrame Forward(const std::array<double, 6>& axes) const;
  // The arm as a chain of straight links for a drawing: the world origin,
  // then for each joint the point after its offset d and after its length
  // a (a link of length 0 adds no point), and last the flange's origin,
  // which is Forward's X, Y, Z.
  std::vector<std::array<double, 3>> Links(const std::array<double, 6>& axes) const;
};

// Components of an aggregate as a frame: X, Y, Z, A, B, C; a missing one
// is taken from base (0 without one). nullopt for a text that is no
// aggregate or a component that is no number.
std::optional<CellFrame> ParseFrame(TextView aggregate, const CellFrame& base = {});
// The frame's components "X 1, Y 2, Z 3, A 0, B 0, C 0" (rounded);
// Error(Overflow) for a value beyond the double range.
Text FrameComponents(const CellFrame& f);

}  // namespace OrvaForm
