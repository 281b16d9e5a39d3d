// What the pendant's session hands the page beyond the editor's texts: the
// watch list in the open program's data, the forms as an operator of a
// chosen user mode sees them, and the arm with the program's taught points
// for the drawing.
#include <cmath>
#include <filesystem>
#include <functional>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "pendant/PendantSession.h"

namespace orvaform_pendant {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr char kPick[] = "R1/Program/pick.src";

class PendantPageDataTest : public ::testing::Test {
 protected:
  static PendantOptions Options() {
    PendantOptions options;
    options.programs = fs::path(ORVAFORM_SOURCE_DIR) / "examples/programs";
    options.packages = fs::path(ORVAFORM_SOURCE_DIR) / "examples/packages";
    return options;
  }

  // The field of a form view by its number.
  static json Field(const json& view, int number) {
    for (const auto& f : view["fields"]) {
      if (f["number"] == number) return f;
    }
    ADD_FAILURE() << "no field " << number;
    return json::object();
  }

  void ExpectRefused(int status, const std::string& words, const std::function<void()>& request) {
    try {
      request();
      ADD_FAILURE() << "not refused; expected " << status << " " << words;
    } catch (const RequestError& e) {
      EXPECT_EQ(e.Status(), status) << e.what();
      EXPECT_NE(std::string(e.what()).find(words), std::string::npos) << e.what();
    }
  }

  PendantSession session_{Options()};
};

TEST_F(PendantPageDataTest, WatchListFindsTheProgramsDataAndRefusesUnknownNames) {
  session_.Watch({{"name", "XPICK"}, {"program", kPick}});
  session_.Watch({{"name", "$POS_ACT"}, {"program", kPick}});  // global data is found from any program
  session_.Pump();
  auto list = session_.Watch({{"name", "xpick"}, {"program", kPick}});  // already watched: no second entry
  ASSERT_EQ(list.size(), 2u) << list.dump();
  EXPECT_EQ(list[0]["name"], "XPICK");
  EXPECT_EQ(list[0]["program"], kPick);
  EXPECT_NE(list[0]["value"].get<std::string>().find("X 600"), std::string::npos) << list.dump();

  const struct {
    json request;
    int status;
    const char* words;
  } refused[] = {
      // a module's point is not global: without its program it is unknown
      {{{"name", "XPICK"}}, 404, "no variable XPICK or the global data"},
      {{{"name", "NO_SUCH_VARIABLE"}, {"program", kPick}},
       404,
       "no variable NO_SUCH_VARIABLE in the data of R1/Program/pick.src"},
      {{{"name", "XPICK"}, {"program", "../pick.src"}}, 400, "outside the program directory"},
      {{{"name", "XPICK"}, {"program", "R1/Program/none.src"}}, 404, "no program"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.request.dump());
    ExpectRefused(c.status, c.words, [&] { session_.Watch(c.request); });
  }

  // Removing: the entry goes, the other stays; a name not watched is refused;
  // the variable can be watched again.
  list = session_.Unwatch({{"name", "XPICK"}, {"program", kPick}});
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0]["name"], "$POS_ACT");
  ExpectRefused(404, "the watch list has no XPICK", [&] { session_.Unwatch({{"name", "XPICK"}, {"program", kPick}}); });
  list = session_.Watch({{"name", "XPICK"}, {"program", kPick}});
  session_.Pump();
  EXPECT_EQ(session_.State()["watch"].size(), 2u);
}

TEST_F(PendantPageDataTest, FormsAreDrawnForTheChosenUserMode) {
  // FORCE (field 7) is for user mode 20 and above.
  auto view = session_.InsertForm({{"program", kPick}, {"entry", 3}, {"form", "GRIPPER"}, {"userMode", 10}});
  EXPECT_EQ(view["userMode"], 10);
  EXPECT_FALSE(Field(view, 7)["enabled"]);
  EXPECT_TRUE(Field(view, 4)["enabled"]);
  // Every value field carries its parameter's name and unit for the page.
  EXPECT_EQ(Field(view, 7)["name"], "Gripping force");
  EXPECT_EQ(Field(view, 7)["unit"], "N");
  EXPECT_EQ(Field(view, 4)["name"], "Gripper state");
  EXPECT_FALSE(Field(view, 1).contains("name"));  // static text

  const json id = view["formId"];
  view = session_.SetUserMode({{"formId", id}, {"userMode", 20}});
  EXPECT_TRUE(Field(view, 7)["enabled"]);
  EXPECT_EQ(session_.State()["form"]["userMode"], 20);  // a reloaded page sees it as it was

  ExpectRefused(409, "no longer open", [&] { session_.SetUserMode({{"formId", "other"}, {"userMode", 0}}); });
  ExpectRefused(400, "userMode", [&] { session_.SetUserMode({{"formId", id}}); });
  ExpectRefused(400, "user mode", [&] { session_.SetUserMode({{"formId", id}, {"userMode", 40000}}); });
  EXPECT_TRUE(Field(session_.State()["form"], 7)["enabled"]) << "a refused request changes nothing";

  // Opening without a mode draws the form for the pendant's own user mode.
  session_.Cancel({{"formId", id}});
  view = session_.OpenForm({{"program", kPick}, {"entry", 2}});
  EXPECT_EQ(view["userMode"], 100);
  EXPECT_TRUE(Field(view, 7)["enabled"]);
}

TEST_F(PendantPageDataTest, TheArmAndTheProgramsPointsForTheDrawing) {
  auto robot = session_.State()["robot"];
  ASSERT_TRUE(robot["links"].is_array());
  ASSERT_GE(robot["links"].size(), 3u);
  // At home the chain ends at the flange, X 540, Z 915, the tool point with it.
  const auto flange = robot["links"].back();
  EXPECT_NEAR(flange[0].get<double>(), 540, 1e-6);
  EXPECT_NEAR(flange[2].get<double>(), 915, 1e-6);
  EXPECT_EQ(robot["tcp"], flange);

  // Jogging A1 turns the arm about z: the flange goes to the world's y.
  robot = session_.Jog({{"axes", {90, -90, 90, 0, 0, 0}}});
  EXPECT_NEAR(robot["links"].back()[0].get<double>(), 0, 1e-6);
  EXPECT_NEAR(robot["links"].back()[1].get<double>(), 540, 1e-6);

  const auto program = session_.Program(kPick);
  const json expected = json::array({{{"name", "XPICK"}, {"x", 600}, {"y", -150}, {"z", 420}},
                                     {{"name", "XPLACE"}, {"x", 450}, {"y", 300}, {"z", 380}}});
  EXPECT_EQ(program["points"], expected);
}

}  // namespace
}  // namespace orvaform_pendant
