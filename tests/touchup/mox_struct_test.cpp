/*
 * Checks how CMoxStruct turns the controller's position texts into numbers, compares frames, and
 * reads or writes point variables through a host. The host is a table: a read succeeds if its
 * expression is a key, so expressions have to match character for character. Writes and
 * declarations are recorded but do not change the table, so later reads still see the old entries.
 * Two kinds of trouble are kept apart: an unreadable variable gives an empty or default result,
 * while an error thrown by the host reaches the caller.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

#include "OrvaForm/CMoxStruct.h"
#include "OrvaForm/Error.h"

namespace OrvaForm {
namespace {

// A host that answers reads from a table and records every call.
class TableHost : public TechHandler {
 public:
  std::map<Text, Text> answers;  // expression -> value; missing: not valid
  bool failing = false;
  std::vector<Text> calls;

  void WriteVariable(TextView name, TextView value, bool& written) override {
    Call(u"write " + Text(name) + u"=" + Text(value));
    written = true;
  }
  void ReadVariable(TextView expression, Text& value, TextView, bool& valid) override {
    Call(u"read " + Text(expression));
    auto it = answers.find(Text(expression));
    valid = it != answers.end();
    if (valid) value = it->second;
  }
  void TouchUpPoint(TextView, Text&, Text&, TextView, TextView, TextView, bool& touched) override { touched = false; }
  void VariableExists(TextView, bool& exists) override { exists = false; }
  void InsertDeclaration(TextView file, std::int32_t mode, TextView line, bool& inserted) override {
    Call(u"insert " + Text(file) + u" " + FromAscii(std::to_string(mode)) + u" " + Text(line));
    inserted = true;
  }
  void IsInlineFormOpen(bool& open) override { open = false; }
  void NotifyHost(std::int32_t, Text&) override {}

 private:
  // Records before it throws, so a failing host still shows what was asked of it. The overrides
  // that bypass this method neither record nor fail.
  void Call(Text text) {
    calls.push_back(std::move(text));
    if (failing) throw Error(ErrorCode::HostFailure, "host failed");
  }
};

CMoxStructPtr Frame(double x, double y, double z, double a = 0, double b = 0, double c = 0) {
  auto f = Create<CMoxStruct>();
  f->X(x), f->Y(y), f->Z(z), f->A(a), f->B(b), f->C(c);
  return f;
}

class MoxStructTest : public ::testing::Test {
 protected:
  std::shared_ptr<TableHost> host_ = std::make_shared<TableHost>();
  CMoxStruct mox_;
};

// The type is the word before the colon, E6POS here, and stays empty without one. Missing
// components count as 0, and a text with none at all still gives a struct rather than null.
TEST_F(MoxStructTest, FillFrameStrucReadsPresentComponents) {
  auto f = mox_.FillFrameStruc(u"{E6POS: X 1.5, Y -2, Z 300, A 90, B 0, C 180, E1 0}");
  EXPECT_EQ(f->X(), 1.5);
  EXPECT_EQ(f->Y(), -2);
  EXPECT_EQ(f->Z(), 300);
  EXPECT_EQ(f->A(), 90);
  EXPECT_EQ(f->C(), 180);
  for (int i = 1; i <= 6; ++i) EXPECT_EQ(f->E(i), 0);
  EXPECT_EQ(f->StrucType(), u"E6POS");

  auto junk = mox_.FillFrameStruc(u"junk");
  ASSERT_TRUE(junk);
  EXPECT_EQ(junk->X(), 0);
  EXPECT_EQ(junk->StrucType(), u"");
  EXPECT_EQ(mox_.FillFrameStruc(u"{E3 7.25}")->E3(), 7.25);
}

// A missing component and one that is no number both give 0, so the result cannot be told from a
// real 0.
TEST_F(MoxStructTest, NumbersFromComponents) {
  EXPECT_EQ(mox_.Comp2Double(u"X 1, Y 2.5, Z 3", u"Y"), 2.5);
  EXPECT_EQ(mox_.Comp2Double(u"X 1", u"Q"), 0);
  EXPECT_EQ(mox_.Comp2Double(u"X abc", u"X"), 0);
  EXPECT_EQ(mox_.Comp2Double2(u"-12.5"), -12.5);
  EXPECT_EQ(mox_.Comp2Double2(u"none"), 0);
}

TEST_F(MoxStructTest, DistanceAndRotation) {
  EXPECT_EQ(mox_.CartesianDist(Frame(3, 4, 0)), 5);
  EXPECT_EQ(mox_.CartesianDist(Frame(1, 1, 1), Frame(1, 1, 1)), 0);
  EXPECT_DOUBLE_EQ(mox_.CartesianDist(Frame(1, 2, 3, 90), Frame(4, 6, 3)), 5);  // orientation does not count
  EXPECT_THROW(mox_.CartesianDist(nullptr), Error);
  // 1e300 squared is beyond the range of a double; this has to fail rather than return infinity.
  EXPECT_THROW(mox_.CartesianDist(Frame(1e300, 1e300, 0)), Error);

  // RotAngle returns the cosine, not the angle: 60 degrees about one axis gives 0.5. ACos turns
  // that into degrees.
  const struct {
    double a, b, c, cosine;
  } rotations[] = {
      {0, 0, 0, 1}, {90, 0, 0, 0}, {0, 60, 0, 0.5}, {0, 0, 180, -1}, {30, 0, 0, std::cos(30 * 3.14159265358979 / 180)},
  };
  for (const auto& r : rotations) {
    SCOPED_TRACE(::testing::Message() << r.a << " " << r.b << " " << r.c);
    EXPECT_NEAR(mox_.RotAngle(Frame(0, 0, 0, r.a, r.b, r.c)), r.cosine, 1e-12);
  }
  EXPECT_NEAR(mox_.ACos(mox_.RotAngle(Frame(0, 0, 0, 90))), 90, 1e-9);
}

// A turn of 120 degrees has the cosine -0.5 and comes back as -60, so a caller that looks at the
// size alone takes it for 60. Close to zero the result is exactly 90 for either sign. Values
// outside -1 to 1 throw, even if they miss by 0.0001.
TEST_F(MoxStructTest, ACosAsTheControllerComputesIt) {
  EXPECT_EQ(mox_.ACos(0.000005), 90);
  EXPECT_EQ(mox_.ACos(-0.00001), 90);
  EXPECT_EQ(mox_.ACos(1), 0);
  EXPECT_NEAR(mox_.ACos(0.5), 60, 1e-9);
  // Negative cosines give -90..0, not the arc cosine (kept on purpose).
  EXPECT_NEAR(mox_.ACos(-0.5), -60, 1e-9);
  EXPECT_THROW(mox_.ACos(1.0001), Error);
  EXPECT_THROW(mox_.ACos(-2), Error);
}

// The result holds the absolute difference per external axis, |5 - 2| = 3 and |-1 - 3| = 4, beside
// the position of the struct handed over. target is passed by reference and is null afterwards, so
// the caller has to go on with the result.
TEST_F(MoxStructTest, AddExtAxisDistToStrucFillsAndEmptiesTheReference) {
  auto a = Create<CMoxStruct>(), b = Create<CMoxStruct>();
  a->E1(5), b->E1(2), a->E3(-1), b->E3(3);
  auto target = Frame(7, 8, 9);
  auto result = mox_.AddExtAxisDistToStruc(target, a, b);
  EXPECT_EQ(target, nullptr);
  ASSERT_TRUE(result);
  EXPECT_EQ(result->E1(), 3);
  EXPECT_EQ(result->E3(), 4);
  EXPECT_EQ(result->E2(), 0);
  EXPECT_EQ(result->X(), 7);
}

TEST_F(MoxStructTest, HostQueriesBuildTheControllersExpressions) {
  host_->answers[u"FORWARD ({E6AXIS: A1 0},0)"] = u"{E6POS: X 5}";
  // FrameLink takes two reads: it inverts the second frame, then links the first one with that
  // answer, {X 1}:{FRAME: X -2}. The inverse of {X 9} is not in the table, so that call returns an
  // empty text.
  host_->answers[u"INV_POS({X 2})"] = u"{FRAME: X -2}";
  host_->answers[u"{X 1}:{FRAME: X -2}"] = u"{X -1}";
  host_->answers[u"$EX_AX_NUM"] = u"3";
  EXPECT_EQ(mox_.AxisToPos(host_, u"{E6AXIS: A1 0}"), u"{E6POS: X 5}");
  EXPECT_EQ(mox_.FrameLink(host_, u"{X 1}", u"{X 2}"), u"{X -1}");
  EXPECT_EQ(mox_.FrameLink(host_, u"{X 1}", u"{X 9}"), u"");
  EXPECT_EQ(mox_.GetExtAxNum(host_), 3);
  EXPECT_EQ(mox_.GetCoordinates(host_, u"NOTHING"), u"");

  host_->answers[u"/P/XA"] = u"{E6AXIS: A1 0}";
  Text original;
  EXPECT_EQ(mox_.GetCartesianCoordinates(host_, u"/P/XA", original), u"{E6POS: X 5}");
  EXPECT_EQ(original, u"{E6AXIS: A1 0}");
}

// An unreadable variable counts as allowed. Blanks around the word and its case do not matter for
// the comparison, but result gets the text as read, blanks included.
TEST_F(MoxStructTest, IsUserModeTouchupAllowed) {
  const struct {
    const char16_t* value;  // nullptr: not readable
    bool allowed;
  } cases[] = {{nullptr, true}, {u"  true ", true}, {u"TRUE", true}, {u"FALSE", false}, {u"1", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value ? ToUtf8(c.value) : "unreadable");
    host_->answers.erase(u"UM_TOUCHUP");
    if (c.value) host_->answers[u"UM_TOUCHUP"] = c.value;
    Text result = u"old";
    EXPECT_EQ(mox_.IsUserModeTouchupAllowed(host_, u"UM_TOUCHUP", result), c.allowed);
    EXPECT_EQ(result, c.value ? c.value : u"");
  }
}

// Whether the variable can be read decides the way: MP1 is not in the table and gets declared, MP2
// is and gets written. The type in the declaration comes from the prefix of the value, here
// E6AXIS.
TEST_F(MoxStructTest, SetCoordinatesDeclaresOrWrites) {
  EXPECT_TRUE(mox_.SetCoordinates(host_, Variant(Text(u"/R1/PROG")), u"M", u"P1", u"{E6AXIS: A1 5}"));
  EXPECT_EQ(host_->calls.back(), u"insert /R1/PROG 2 DECL E6AXIS MP1={E6AXIS: A1 5}");

  host_->answers[u"/R1/PROG/MP2"] = u"{X 0}";
  host_->calls.clear();
  EXPECT_TRUE(mox_.SetCoordinates(host_, Variant(Text(u"/R1/PROG")), u"M", u"P2", u"{E6POS: X 1}"));
  EXPECT_EQ(host_->calls, (std::vector<Text>{u"read /R1/PROG/MP2", u"write /R1/PROG/MP2={E6POS: X 1}"}));
}

// An existing master is returned as it is. Without one, the taught point XP2 is read and declared
// as MP2, while the caller gets its Cartesian form. If neither exists, the result is empty.
TEST_F(MoxStructTest, GetMasterCoordinatesCopiesTheTaughtPointOnce) {
  host_->answers[u"/R1/PROG/MP1"] = u"{X 1}";
  EXPECT_EQ(mox_.GetMasterCoordinates(host_, Variant(Text(u"/R1/PROG")), u"P1"), u"{X 1}");

  host_->answers[u"/R1/PROG/XP2"] = u"{E6AXIS: A1 0}";
  host_->answers[u"FORWARD ({E6AXIS: A1 0},0)"] = u"{E6POS: X 5}";
  host_->calls.clear();
  EXPECT_EQ(mox_.GetMasterCoordinates(host_, Variant(Text(u"/R1/PROG")), u"P2"), u"{E6POS: X 5}");
  // The master keeps the axis value as read.
  EXPECT_EQ(host_->calls.back(), u"insert /R1/PROG 2 DECL E6AXIS MP2={E6AXIS: A1 0}");

  EXPECT_EQ(mox_.GetMasterCoordinates(host_, Variant(Text(u"/R1/PROG")), u"P3"), u"");
}

TEST_F(MoxStructTest, FailingHostPassesOn) {
  host_->failing = true;
  EXPECT_THROW(mox_.GetCoordinates(host_, u"X"), Error);
  // Unlike an unreadable variable, a failing host must not count as permission.
  EXPECT_THROW(mox_.IsUserModeTouchupAllowed(host_, u"UM_TOUCHUP"), Error);
  EXPECT_THROW(mox_.GetMasterCoordinates(host_, Variant(Text(u"/P")), u"P1"), Error);
  EXPECT_THROW(mox_.GetCoordinates(nullptr, u"X"), Error);
}

TEST(SharedMoxStructTest, ReleasedInstanceIsMadeAfresh) {
  auto first = SharedMoxStruct();
  first->X(42);
  EXPECT_EQ(SharedMoxStruct(), first);
  ReleaseSharedMoxStruct();
  // first still holds the old object, so the new one cannot reuse its address and the comparison
  // is reliable.
  EXPECT_NE(SharedMoxStruct(), first);
  EXPECT_EQ(SharedMoxStruct()->X(), 0);
}

}  // namespace
}  // namespace OrvaForm
