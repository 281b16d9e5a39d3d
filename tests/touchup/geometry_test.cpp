// Frames, the kinematic model and the cell's geometry functions, checked
// against frames worked out by hand.

#include <gtest/gtest.h>

#include "OrvaForm/Error.h"
#include "simulator/CellGeometry.h"
#include "simulator/VirtualCell.h"

namespace OrvaForm {
namespace {

void ExpectFrame(const CellFrame& actual, const CellFrame& expected) {
  const CellFrame r = Rounded(actual);
  EXPECT_NEAR(r.x, expected.x, 1e-6);
  EXPECT_NEAR(r.y, expected.y, 1e-6);
  EXPECT_NEAR(r.z, expected.z, 1e-6);
  EXPECT_NEAR(r.a, expected.a, 1e-6);
  EXPECT_NEAR(r.b, expected.b, 1e-6);
  EXPECT_NEAR(r.c, expected.c, 1e-6);
}

TEST(CellGeometryTest, CompositionTurnsAboutZThenYThenX) {
  const struct {
    const char* name;
    CellFrame f1, f2, expected;
  } cases[] = {
      // x of the second frame becomes y under A 90
      {"A", {100, 0, 0, 90, 0, 0}, {10, 0, 0, 0, 0, 0}, {100, 10, 0, 90, 0, 0}},
      // z becomes x under B 90 (B at 90 has C taken as 0)
      {"B", {0, 0, 0, 0, 90, 0}, {0, 0, 10, 0, 0, 0}, {10, 0, 0, 0, 90, 0}},
      // Rz(90)·Rx(90) carries y to z; the other order would give -x
      {"order", {0, 0, 0, 90, 0, 90}, {0, 1, 0, 0, 0, 0}, {0, 0, 1, 90, 0, 90}},
      // Ry(30)·Rx(90) carries y to (sin 30, 0, cos 30); Rx first would leave it on z
      {"B then C", {0, 0, 0, 0, 30, 90}, {0, 1, 0, 0, 0, 0}, {0.5, 0, 0.8660254038, 0, 30, 90}},
      // a general orientation is read back as the same A, B, C
      {"identity", {5, -6, 7, 30, 20, 10}, {0, 0, 0, 0, 0, 0}, {5, -6, 7, 30, 20, 10}},
      // B at -90: only A + C is defined, and C is taken as 0
      {"B -90", {0, 0, 0, 20, -90, 30}, {0, 0, 0, 0, 0, 0}, {0, 0, 0, 50, -90, 0}},
      // angles add about the same axis, and wrap into (-180, 180]
      {"wrap", {0, 0, 0, 170, 0, 0}, {0, 0, 0, 20, 0, 0}, {0, 0, 0, -170, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectFrame(Compose(c.f1, c.f2), c.expected);
  }
}

TEST(CellGeometryTest, InverseUndoesTheFrame) {
  ExpectFrame(Inverse({100, 0, 0, 90, 0, 0}), {0, 100, 0, -90, 0, 0});
  const CellFrame f{12.5, -40, 300, 33, -21, 147};
  ExpectFrame(Compose(f, Inverse(f)), {});
  ExpectFrame(Compose(Inverse(f), f), {});
}

TEST(CellGeometryTest, DefaultArmForwardTransformation) {
  const KinematicModel arm = KinematicModel::Default();
  const struct {
    const char* name;
    std::array<double, 6> axes;
    CellFrame expected;
  } cases[] = {
      {"home", {0, -90, 90, 0, 0, 0}, {540, 0, 915, 0, 0, 180}},
      // axis 1 turns the whole arm about the world's z
      {"axis 1", {90, -90, 90, 0, 0, 0}, {0, 540, 915, 90, 0, 180}},
      // axis 6 turns the flange about its own z (pointing down)
      {"axis 6", {0, -90, 90, 0, 0, 90}, {540, 0, 915, -90, 0, 180}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectFrame(arm.Forward(c.axes), c.expected);
  }
}

TEST(CellGeometryTest, LinksOfTheArmEndAtTheFlange) {
  const KinematicModel arm = KinematicModel::Default();
  const std::array<double, 6> home{0, -90, 90, 0, 0, 0};
  const auto links = arm.Links(home);
  // base, column top, shoulder, elbow, forearm offset up, wrist, flange (pointing down)
  const std::vector<std::array<double, 3>> expected{{0, 0, 0},    {0, 0, 400},   {25, 0, 400}, {25, 0, 960},
                                                    {25, 0, 995}, {540, 0, 995}, {540, 0, 915}};
  ASSERT_EQ(links.size(), expected.size());
  for (std::size_t i = 0; i < links.size(); ++i) {
    SCOPED_TRACE(i);
    for (std::size_t k = 0; k < 3; ++k) EXPECT_NEAR(links[i][k], expected[i][k], 1e-9);
  }
  // Any pose: the chain ends at the flange, and axis 1 turns every point about z.
  const std::array<double, 6> pose{0, -60, 75, 30, -40, 15};
  std::array<double, 6> turned = pose;
  turned[0] = 90;
  const auto straight = arm.Links(pose), round = arm.Links(turned);
  const CellFrame flange = arm.Forward(turned);
  EXPECT_NEAR(round.back()[0], flange.x, 1e-9);
  EXPECT_NEAR(round.back()[1], flange.y, 1e-9);
  EXPECT_NEAR(round.back()[2], flange.z, 1e-9);
  ASSERT_EQ(straight.size(), round.size());
  for (std::size_t i = 0; i < straight.size(); ++i) {
    EXPECT_NEAR(round[i][0], -straight[i][1], 1e-9);
    EXPECT_NEAR(round[i][1], straight[i][0], 1e-9);
    EXPECT_NEAR(round[i][2], straight[i][2], 1e-9);
  }
}

TEST(CellGeometryTest, ConfiguredPlanarArm) {
  KinematicModel arm;
  arm.joints[0] = DhJoint{0, 100, 0, 0, 1};
  arm.joints[1] = DhJoint{0, 50, 0, 0, -1};  // turning the other way
  ExpectFrame(arm.Forward({90, 0, 0, 0, 0, 0}), {0, 150, 0, 90, 0, 0});
  ExpectFrame(arm.Forward({0, 90, 0, 0, 0, 0}), {100, -50, 0, -90, 0, 0});
}

TEST(CellGeometryTest, ParseFrameTakesMissingComponentsFromTheBase) {
  auto f = ParseFrame(u"{E6POS: X 1.5, C -30, E1 7}", CellFrame{9, 9, 9, 9, 9, 9});
  ASSERT_TRUE(f);
  EXPECT_EQ(*f, (CellFrame{1.5, 9, 9, 9, 9, -30}));
  EXPECT_FALSE(ParseFrame(u"junk"));
  EXPECT_FALSE(ParseFrame(u"{X abc}"));
}

class CellPositionTest : public ::testing::Test {
 protected:
  Text Eval(TextView expression) {
    const Evaluation e = cell.Evaluate(u"", expression);
    EXPECT_TRUE(e.ok) << ToUtf8(cell.FormatText(e.error));
    return e.value;
  }
  VirtualCell cell;
};

TEST_F(CellPositionTest, PosActFollowsAxesToolBaseAndExternalTcp) {
  EXPECT_EQ(Eval(u"$POS_ACT"), u"{E6POS: X 540, Y 0, Z 915, A 0, B 0, C 180, E1 0, E2 0, E3 0, E4 0, E5 0, E6 0}");
  cell.SetValue(u"", u"$TOOL", u"{FRAME: X 0, Y 0, Z 100, A 0, B 0, C 0}");
  cell.SetValue(u"", u"$BASE", u"{FRAME: X 500, Y 0, Z 0, A 0, B 0, C 0}");
  EXPECT_EQ(Eval(u"$POS_ACT"), u"{E6POS: X 40, Y 0, Z 815, A 0, B 0, C 180, E1 0, E2 0, E3 0, E4 0, E5 0, E6 0}");
  // An external tool: the base (on the flange) as seen from the fixed tool.
  cell.SetValue(u"", u"$IPO_MODE", u"#FIXED_TOOL");
  cell.SetValue(u"", u"$TOOL", u"{FRAME: X 600, Y 0, Z 1000, A 0, B 0, C 0}");
  cell.SetValue(u"", u"$BASE", u"{FRAME: X 0, Y 0, Z 0, A 0, B 0, C 0}");
  EXPECT_EQ(Eval(u"$POS_ACT"), u"{E6POS: X -60, Y 0, Z -85, A 0, B 0, C 180, E1 0, E2 0, E3 0, E4 0, E5 0, E6 0}");

  AxisPosition moved;
  moved.axes = {-10, -80, 100, 0, -20, 0};
  moved.external = {250, 0, 0, 0, 0, 0};
  cell.MoveAxes(moved);
  cell.SetValue(u"", u"$IPO_MODE", u"#ARM_TOOL");
  const Text pos = Eval(u"$POS_ACT");
  EXPECT_NE(pos.find(u", E1 250,"), Text::npos) << ToUtf8(pos);
}

TEST_F(CellPositionTest, FrameVariablesTakeTheValueOfANamedFrame) {
  cell.Declare({u"", u"TOOL_FRAMES[1]", u"FRAME", u"{X 0,Y 0,Z 100,A 0,B 0,C 0}"});
  ASSERT_FALSE(cell.Assign(u"/R1/PROG", u"$TOOL", u"TOOL_FRAMES[1]"));
  EXPECT_EQ(Eval(u"$TOOL"), u"{X 0,Y 0,Z 100,A 0,B 0,C 0}");
  EXPECT_TRUE(cell.Assign(u"", u"$TOOL", u"NO_SUCH_FRAME"));  // refused
}

TEST_F(CellPositionTest, ForwardInversionAndComposition) {
  const struct {
    const char16_t* expression;
    const char16_t* value;
  } cases[] = {
      {u"FORWARD ({E6AXIS: A1 0, A2 -90, A3 90, A4 0, A5 0, A6 0, E1 5},0)",
       u"{E6POS: X 540, Y 0, Z 915, A 0, B 0, C 180, E1 5, E2 0, E3 0, E4 0, E5 0, E6 0}"},
      {u"FORWARD ($AXIS_VALUES,0)", u"{E6POS: X 540, Y 0, Z 915, A 0, B 0, C 180, E1 0, E2 0, E3 0, E4 0, E5 0, E6 0}"},
      {u"INV_POS({X 100, A 90})", u"{FRAME: X 0, Y 100, Z 0, A -90, B 0, C 0}"},
      {u"{E6POS: X 100, Y 0, Z 0, A 90, B 0, C 0, E1 3}:{X 10}", u"{E6POS: X 100, Y 10, Z 0, A 90, B 0, C 0, E1 3}"},
      {u"{X 1}:{X 2}:{Y 3}", u"{X 3, Y 3, Z 0, A 0, B 0, C 0}"},
      {u"{X 7, A 33, B -21, C 147}:INV_POS({X 7, A 33, B -21, C 147})", u"{X 0, Y 0, Z 0, A 0, B 0, C 0}"},
      // values too large to round to a millionth stay as they are
      {u"INV_POS({X 1e303})", u"{FRAME: X -1E+303, Y 0, Z 0, A 0, B 0, C 0}"},
      {u"INV_POS(INV_POS({X 1e303}))", u"{FRAME: X 1E+303, Y 0, Z 0, A 0, B 0, C 0}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(ToUtf8(c.expression));
    EXPECT_EQ(Eval(c.expression), c.value);
  }
  for (const char16_t* bad : {u"INV_POS(junk)", u"{X 1}:NOTHING", u"FORWARD (17,0)", u"{X 1e308}:{X 1e308}"}) {
    SCOPED_TRACE(ToUtf8(bad));
    EXPECT_FALSE(cell.Evaluate(u"", bad).ok);
  }
}

}  // namespace
}  // namespace OrvaForm
