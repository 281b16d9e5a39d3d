// The pendant's HTTP interface from outside, through a client of the same
// HTTP library: what a faulty or hostile request gets, and that it changes
// nothing and stops nothing.
#include <httplib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include <unistd.h>

#include <algorithm>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "pendant/PendantServer.h"
#include "pendant/ProgramText.h"
#include "platform/FileAccess.h"

namespace orvaform_pendant {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

class PendantHttpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PendantOptions options;
    options.programs = fs::path(ORVAFORM_SOURCE_DIR) / "examples/programs";
    options.packages = fs::path(ORVAFORM_SOURCE_DIR) / "examples/packages";
    // Port 0 lets the system choose a free port, so test processes do not compete for one. The
    // number is known only after Start, which is why the client is made last.
    server_ = std::make_unique<PendantServer>(options, "127.0.0.1", 0, DefaultWebDirectory());
    server_->Start();
    client_ = std::make_unique<httplib::Client>("127.0.0.1", server_->Port());
    // A server that does not answer within ten seconds fails the request and does not hold up the
    // whole run.
    client_->set_read_timeout(10, 0);
    root_ = server_->ProgramRoot();
  }
  void TearDown() override {
    // Taken down in the reverse order of SetUp, so the client is gone before the server it talks
    // to.
    client_.reset();
    server_.reset();
  }

  httplib::Headers WithToken() const { return {{"X-Pendant-Token", server_->Token()}}; }
  httplib::Result Post(const std::string& path, const std::string& body, const httplib::Headers& headers) {
    return client_->Post(path.c_str(), headers, body, "application/json");
  }
  // Reads the server's working copy from disk and not over HTTP, so a check that nothing changed
  // does not depend on the interface under test.
  std::string Pick() const { return OrvaForm::platform::ReadFileBytes(root_ / "R1/Program/pick.src"); }

  std::unique_ptr<PendantServer> server_;
  std::unique_ptr<httplib::Client> client_;
  fs::path root_;
};

void ExpectRefused(const httplib::Result& res, int status, const std::string& words) {
  // The result is false when no response arrived at all. An ASSERT leaves only this helper, so the
  // calling test goes on with its next request.
  ASSERT_TRUE(res) << "no answer";
  EXPECT_EQ(res->status, status) << res->body;
  // Parsing without exceptions gives a discarded value for text that is no JSON. That is no object
  // either, so the next line reports the body and nothing is thrown.
  const auto body = json::parse(res->body, nullptr, false);
  ASSERT_TRUE(body.is_object()) << res->body;
  EXPECT_NE(body.value("error", std::string()).find(words), std::string::npos) << res->body;
}

TEST_F(PendantHttpTest, RequestsWithoutTheRightTokenAreRefusedAndChangeNothing) {
  const std::string open = R"({"program":"R1/Program/pick.src","entry":3,"form":"GRIPPER"})";
  // The shortened token is the right one cut to 31 characters. It would pass a comparison that
  // stopped at the end of the shorter text.
  const struct {
    const char* name;
    httplib::Headers headers;
  } cases[] = {
      {"no token", {}},
      {"a wrong token", {{"X-Pendant-Token", "0123456789abcdef0123456789abcdef"}}},
      {"a shortened token", {{"X-Pendant-Token", server_->Token().substr(0, 31)}}},
  };
  const std::string before = Pick();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectRefused(client_->Get("/api/state", c.headers), 403, "token");
    ExpectRefused(Post("/api/form/insert", open, c.headers), 403, "token");
    ExpectRefused(Post("/api/form/accept", "{}", c.headers), 403, "token");
    // The event stream is asked with the token in the address and not in a header, so this way in
    // needs a check of its own.
    ExpectRefused(client_->Get("/api/events?token=nope"), 403, "token");
  }
  // Nothing was opened by the refused requests: accepting finds no form.
  ExpectRefused(Post("/api/form/accept", R"({"formId":"x"})", WithToken()), 409, "no inline form");
  EXPECT_EQ(Pick(), before);
}

TEST_F(PendantHttpTest, MalformedRequestsGet400WithAMessage) {
  // The bodies get closer to valid from case to case: broken JSON, JSON that is no object, a
  // number sent as text, then well-formed requests that name a missing line or an impossible axis
  // value. The bytes ff fe are not valid UTF-8, so the JSON parser refuses that body.
  const struct {
    const char* path;
    std::string body;
    const char* words;
  } cases[] = {
      {"/api/form/insert", "{\"program\": ", "no JSON object"},
      {"/api/form/insert", "[1, 2]", "no JSON object"},
      {"/api/form/insert", "", "no JSON object"},
      {"/api/form/insert", R"({"program":"R1/Program/pick.src","entry":"3","form":"GRIPPER"})",
       "whole number \"entry\""},
      {"/api/form/insert", R"({"program":"R1/Program/pick.src","entry":99,"form":"GRIPPER"})", "no line 99"},
      {"/api/form/open", R"({"program":"R1/Program/pick.src","entry":1})", "no inline form"},
      {"/api/form/insert", "{\"program\":\"R1/Program/pick.src\",\"entry\":3,\"form\":\"\xff\xfe\"}", "no JSON object"},
      {"/api/robot/jog", R"({"axes":[1,2,3]})", "six numbers"},
      {"/api/robot/jog", R"({"axes":[0,0,0,0,0,1e9]})", "A6"},
      {"/api/robot/touchup", R"({"program":"R1/Program/pick.src","entry":1})", "no motion"},
      {"/api/keys/press", R"({"key":7})", "the text \"key\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.path) + " " + c.body);
    ExpectRefused(Post(c.path, c.body, WithToken()), 400, c.words);
  }
}

TEST_F(PendantHttpTest, ProgramsOutsideTheDirectoryOrUnknownAreRefused) {
  // Names that leave the directory get 400, names inside it that are no program get 404.
  // R1/../../etc/passwd goes one folder down and two up, which ends one above the root. The
  // backslash case shows that this separator counts as well.
  const struct {
    std::string name;
    int status;
    const char* words;
  } cases[] = {
      {"R1/Program/nothing.src", 404, "no program"},
      {"R1/Program/pick.dat", 404, "no program"},
      {"../programs/R1/Program/pick.src", 400, "outside"},
      {"R1/../../etc/passwd", 400, "outside"},
      {"/etc/passwd", 400, "outside"},
      {"R1\\..\\..\\x.src", 400, "outside"},
      {"", 400, "outside"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectRefused(client_->Get("/api/program", {{"name", c.name}}, WithToken()), c.status, c.words);
    // The same name goes through the open request too, so reading and opening have to apply the
    // same rule.
    json open = {{"program", c.name}, {"entry", 2}};
    ExpectRefused(Post("/api/form/open", open.dump(), WithToken()), c.status, c.words);
  }
}

TEST_F(PendantHttpTest, UnknownMessagesKeysAndFormsGet404) {
  // These requests are well formed and only name something that does not exist, hence 404 where
  // the malformed ones get 400.
  const struct {
    const char* path;
    const char* body;
    const char* words;
  } cases[] = {
      {"/api/messages/ack", R"({"handle":999})", "no message 999"},
      {"/api/dialogs/answer", R"({"handle":999,"answer":5})", "no dialog 999"},
      {"/api/keys/press", R"({"key":"NOPE"})", "no status key NOPE"},
      {"/api/form/insert", R"({"program":"R1/Program/pick.src","entry":3,"form":"NOPE"})", "no package has the form"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    ExpectRefused(Post(c.path, c.body, WithToken()), 404, c.words);
  }
}

TEST_F(PendantHttpTest, AnOversizedBodyGets400AndTheServerGoesOn) {
  // The digits alone exceed the limit by ten bytes. The body is otherwise valid JSON, so its size
  // is the only reason left for the refusal.
  const std::string huge = "{\"list\":\"%P 7:" + std::string(kMaxBodyBytes + 10, '5') + "\"}";
  ExpectRefused(Post("/api/form/set", huge, WithToken()), 400, "larger than");
  auto state = client_->Get("/api/state", WithToken());
  ASSERT_TRUE(state);
  EXPECT_EQ(state->status, 200);
}

TEST_F(PendantHttpTest, AnAcceptedCommandKeepsEveryOtherLineOfTheFile) {
  const std::string before = Pick();
  auto res = Post("/api/form/insert", R"({"program":"R1/Program/pick.src","entry":3,"form":"GRIPPER"})", WithToken());
  ASSERT_TRUE(res);
  ASSERT_EQ(res->status, 200) << res->body;
  // The id from the insert's answer has to go along with each later request for this form.
  const json formId = json::parse(res->body)["formId"];
  // Without the leading %P the list is refused as a whole. The form stays open, and the next
  // request uses the same id.
  ExpectRefused(Post("/api/form/set", json{{"formId", formId}, {"list", "7:55"}}.dump(), WithToken()), 400, "%P");
  res = Post("/api/form/set", json{{"formId", formId}, {"list", "%P 7:55"}}.dump(), WithToken());
  ASSERT_EQ(res->status, 200) << res->body;
  EXPECT_EQ(json::parse(res->body)["programLine"], "GRIPPER(CLOSE,55,0.5)");
  res = Post("/api/form/accept", json{{"formId", formId}}.dump(), WithToken());
  ASSERT_EQ(res->status, 200) << res->body;

  // Only the force was set. The 55 shows up in the fold line and in the call, while CLOSE and 0.5
  // are values the form brought along.
  const std::string block = ";FOLD GRIPPER(CLOSE,55,0.5)\nGRIPPER_CLOSE(55, 0.5)\nDWELL 0.5\n;ENDFOLD\n";
  const std::string after = Pick();
  // The position right after the line PTP XPICK, which is entry 3. The expected file is the old
  // text up to there, the block, and the old rest byte for byte, so a change to any other line
  // fails the comparison.
  const auto at = before.find("PTP XPICK\n") + std::string("PTP XPICK\n").size();
  EXPECT_EQ(after, before.substr(0, at) + block + before.substr(at));
  // The shipped program itself is never touched: the pendant works on a copy.
  EXPECT_EQ(OrvaForm::platform::ReadFileBytes(fs::path(ORVAFORM_SOURCE_DIR) / "examples/programs/R1/Program/pick.src"),
            before);
}

// ---- the session behind the page: what it tells and what it refuses ------------

// Writes text to path, making its folders.
void WriteText(const fs::path& path, const std::string& text) {
  // The folders have to exist first, as opening a stream does not make them. An existing file is
  // replaced as a whole, and binary mode keeps the line ends exactly as given.
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// A pendant over copies of the sample programs and packages that a test may
// change on disk, with one more package whose list shows display texts
// other than its values (it cannot read its own lines back) and a program
// that uses it.
class PendantFilesTest : public PendantHttpTest {
 protected:
  // Replaces the base class's SetUp and does not call it, so just one server is started, over the
  // copies in dir_. The files are all written before that, and the server finds the extra package
  // and program when it starts.
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("pendant-files-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    fs::copy(fs::path(ORVAFORM_SOURCE_DIR) / "examples/programs", dir_ / "programs", fs::copy_options::recursive);
    fs::copy(fs::path(ORVAFORM_SOURCE_DIR) / "examples/packages", dir_ / "packages", fs::copy_options::recursive);
    WriteText(dir_ / "packages/nozzle/nozzle.form", kNozzleForm);
    WriteText(dir_ / "programs/R1/Program/glue.src",
              "DEF glue( )\n;FOLD NOZZLE(NZ3)\nGLUE_NOZZLE(NZ3)\n;ENDFOLD\nEND\n");
    WriteText(dir_ / "programs/R1/Program/glue.dat", "DEFDAT GLUE\nDECL INT BEADS=3\nENDDAT\n");
    PendantOptions options;
    options.programs = dir_ / "programs";
    options.packages = dir_ / "packages";
    server_ = std::make_unique<PendantServer>(options, "127.0.0.1", 0, DefaultWebDirectory());
    server_->Start();
    client_ = std::make_unique<httplib::Client>("127.0.0.1", server_->Port());
    client_->set_read_timeout(10, 0);
    root_ = server_->ProgramRoot();
  }
  void TearDown() override {
    // The base class stops the server first, so the folders are not removed while it may still
    // look at them.
    PendantHttpTest::TearDown();
    fs::remove_all(dir_);
  }

  static constexpr const char* kNozzleForm =
      "form NOZZLE\nkeyword NOZZLE\nstyle LIKE_UP\nseparator \",\"\n\n"
      "param SIZE\n  name Nozzle size\n"
      "  field {LIST: ITEM[1] {ITEM: VALUE[] \"NZ2\", DISP[] \"Narrow\"}, ITEM[2] {ITEM: VALUE[] \"NZ3\", DISP[] \"Wide\"}, POS 1}\n\n"
      "fold CODE\n  line GLUE_NOZZLE(%SIZE/)\n";

  // The answer's status and body.
  std::pair<int, json> Call(const std::string& path, const json& body) {
    auto res = Post(path, body.dump(), WithToken());
    // No HTTP answer has the status 0, so a lost connection fails each comparison with an expected
    // status.
    if (!res) return {0, json()};
    return {res->status, json::parse(res->body, nullptr, false)};
  }
  json State() {
    // These tests use the paths below /api/v1, the tests above the ones below /api, so both
    // spellings stay covered.
    auto res = client_->Get("/api/v1/state", WithToken());
    return res ? json::parse(res->body, nullptr, false) : json();
  }
  // Asks the state until done says yes; the session looks at the files a
  // few times a second.
  bool Eventually(const std::function<bool(const json&)>& done) {
    // A hundred looks with 50 ms between them, so it waits at least five seconds before giving up.
    // A condition that holds earlier returns at once.
    for (int i = 0; i < 100; ++i) {
      if (done(State())) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
  std::string Read(const std::string& program) const { return OrvaForm::platform::ReadFileBytes(root_ / program); }

  fs::path dir_;
};

TEST_F(PendantFilesTest, ARefusedTouchUpTellsItsReasonsAndTheNextOneStarts) {
  // Far from the taught point: the cell refuses the touch-up by its tolerance.
  ASSERT_EQ(Call("/api/v1/robot/jog", {{"axes", {80, -30, 95, 0, 20, 5}}}).first, 200);
  // The second round shows that a refused touch-up leaves nothing waiting: it starts again and
  // gives the same reasons. Only the first round changes the data file.
  for (int attempt = 1; attempt <= 2; ++attempt) {
    SCOPED_TRACE(attempt);
    const auto [status, answer] = Call("/api/v1/robot/touchup", {{"program", "R1/Program/pick.src"}, {"entry", 3}});
    ASSERT_EQ(status, 200) << answer.dump();
    // The request itself succeeds with 200, and the refusal is told by these two flags and the
    // messages.
    EXPECT_FALSE(answer["dialogShown"]);
    EXPECT_FALSE(answer["touchedUp"]);
    // The reasons, as the touch-up command prints them.
    ASSERT_FALSE(answer["messages"].empty()) << answer.dump();
    EXPECT_EQ(answer["messages"][0]["line"],
              "CartesianDistanceOutOfTouchUpRange (TPBASIS) [PICK]: Touch-up of point PICK refused: the distance is "
              "beyond the tolerance");
    if (attempt == 1) {
      // The first look at the point wrote its master into the data file.
      ASSERT_EQ(answer["changes"].size(), 1u) << answer.dump();
      EXPECT_EQ(answer["changes"][0]["file"], "R1/Program/pick.dat");
      EXPECT_NE(answer["changes"][0]["added"][0].get<std::string>().find("MPICK"), std::string::npos);
    } else {
      EXPECT_TRUE(answer["changes"].empty()) << answer.dump();
    }
  }
  // The message window's journal has them too, with time and source.
  const auto journal = State()["journal"];
  // The newest entry stands last, and back on an empty list is undefined, so this has to stop the
  // test first.
  ASSERT_FALSE(journal.empty());
  EXPECT_EQ(journal.back()["source"], "touch-up of PICK");
  EXPECT_FALSE(journal.back()["time"].get<std::string>().empty());
}

TEST_F(PendantFilesTest, EveryFindingOfAValueListReachesTheFieldWithTheToolsText) {
  const auto [status, view] = Call("/api/v1/form/insert",
                                   {{"program", "R1/Program/pick.src"}, {"entry", 3}, {"form", "GRIPPER"}});
  ASSERT_EQ(status, 200) << view.dump();
  const json id = view["formId"];
  // The numbers after --set are line and column in the list. In "%P 7:500" the item begins at
  // column 4, in "%P 7:55, 9:1" the second item at column 10, and in "%P 11:1,5" the stray 5
  // stands at column 9.
  const struct {
    const char* list;
    const char* code;
    json field;
    const char* text;
  } cases[] = {
      {"%P 7:500", "OF305", 7, "--set:1:4: warning OF305: field 7 (FORCE) changes \"500\": it keeps \"100\""},
      {"%P 7:55, 9:1", "OF301", 9, "--set:1:10: warning OF301: no value field 9 in the form: the item has no effect"},
      // A decimal comma: "5" joins field 11's item, and the finding is shown there.
      {"%P 11:1,5", "OF303", 11,
       "--set:1:9: warning OF303: \"5\" has no field number: it joins the item before it, whose value becomes \"1,5\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.list);
    const auto [code, answer] = Call("/api/v1/form/set", {{"formId", id}, {"list", c.list}});
    // A finding is no refusal: the list is answered with 200, and what was wrong with it comes
    // along in findings.
    ASSERT_EQ(code, 200) << answer.dump();
    const auto& findings = answer["findings"];
    // Looked up by its code, so the test does not depend on the order of the findings or on others
    // beside it.
    const auto found = std::find_if(findings.begin(), findings.end(),
                                    [&](const json& f) { return f["code"] == c.code; });
    ASSERT_NE(found, findings.end()) << answer.dump();
    EXPECT_EQ((*found)["field"], c.field);
    if (c.text) {
      EXPECT_EQ((*found)["text"], c.text);
    }
  }
  // A clean list clears them.
  EXPECT_TRUE(Call("/api/v1/form/set", {{"formId", id}, {"list", "%P 7:55"}}).second["findings"].empty());
}

TEST_F(PendantFilesTest, AFormOpenedOnAnotherPageRefusesTheOldPagesRequests) {
  const json insert = {{"program", "R1/Program/pick.src"}, {"entry", 3}, {"text", "PTP XPICK"}, {"form", "GRIPPER"}};
  const auto first = Call("/api/v1/form/insert", insert).second["formId"];
  // Inserting again stands for the second page: it opens a form with an id of its own, and the
  // first form's id is out of date from here on.
  const auto second = Call("/api/v1/form/insert", insert).second["formId"];
  ASSERT_TRUE(first.is_string() && second.is_string());
  ASSERT_NE(first, second);
  const std::string before = Pick();
  for (const char* path : {"/api/v1/form/set", "/api/v1/form/accept", "/api/v1/form/cancel"}) {
    SCOPED_TRACE(path);
    // All three paths get the same body. The list matters only to the set request, and the old id
    // alone has to stop each of them.
    ExpectRefused(Post(path, json{{"formId", first}, {"list", "%P 7:95"}}.dump(), WithToken()), 409,
                  "is no longer open");
  }
  // A request with no id at all is malformed and gets 400, other than the outdated id above with
  // its 409.
  ExpectRefused(Post("/api/v1/form/set", R"({"list":"%P 7:95"})", WithToken()), 400, "formId");
  EXPECT_EQ(Pick(), before);
  // The page that reloads finds the open form with its program and line.
  const auto state = State();
  EXPECT_EQ(state["form"]["formId"], second);
  EXPECT_EQ(state["form"]["line"], "PTP XPICK");
  EXPECT_EQ(Call("/api/v1/form/set", {{"formId", second}, {"list", "%P 7:95"}}).second["programLine"],
            "GRIPPER(CLOSE,95,0.5)");
  ASSERT_EQ(Call("/api/v1/form/accept", {{"formId", second}}).first, 200);
  EXPECT_NE(Pick().find(";FOLD GRIPPER(CLOSE,95,0.5)"), std::string::npos);
}

TEST_F(PendantFilesTest, LinesAreNamedByTextAndNothingGoesOnOrAfterEnd) {
  // pick.src: 1 DEF, 2 GRIPPER fold, 3 PTP XPICK, 4 GRIPPER fold, 5 PTP XPLACE, 6 PARTS=PARTS+1, 7 END.
  const struct {
    const char* path;
    json body;
    int status;
    const char* words;
  } refused[] = {
      {"/api/v1/form/insert", {{"program", "R1/Program/pick.src"}, {"entry", 7}, {"form", "GRIPPER"}}, 400, "END"},
      {"/api/v1/form/insert",
       {{"program", "R1/Program/pick.src"}, {"entry", 3}, {"text", "PTP XPLACE"}, {"form", "GRIPPER"}},
       409,
       "is no longer \"PTP XPLACE\""},
      {"/api/v1/form/open",
       {{"program", "R1/Program/pick.src"}, {"entry", 4}, {"text", "GRIPPER(OPEN,40,0.5)"}},
       409,
       "no longer"},
  };
  // The END line is refused by what it is, with 400. The other two name an existing line with a
  // text it does not have, so the page's view is out of date and the answer is 409.
  for (const auto& c : refused) {
    SCOPED_TRACE(c.body.dump());
    ExpectRefused(Post(c.path, c.body.dump(), WithToken()), c.status, c.words);
  }
  // Another editor puts a line in front: the old number names another line.
  const std::string pick = Pick();
  // The first line is replaced by DEF and HALT, and the rest follows unchanged from behind the
  // first line break. PTP XPICK thereby moves from entry 3 to entry 4.
  WriteText(root_ / "R1/Program/pick.src", "DEF pick( )\nHALT\n" + pick.substr(pick.find('\n') + 1));
  ExpectRefused(
      Post("/api/v1/form/insert",
           json{{"program", "R1/Program/pick.src"}, {"entry", 3}, {"text", "PTP XPICK"}, {"form", "GRIPPER"}}.dump(),
           WithToken()),
      409, "no longer");
  // Sent without waiting for the server to notice the edit: the request itself has to see the file
  // as it now stands.
  EXPECT_EQ(Call("/api/v1/form/insert",
                 {{"program", "R1/Program/pick.src"}, {"entry", 4}, {"text", "PTP XPICK"}, {"form", "GRIPPER"}})
                .first,
            200);
}

TEST_F(PendantFilesTest, ALineThatDoesNotReadBackIsShownAndNeverRewrittenUnseen) {
  const std::string before = Read("R1/Program/glue.src");
  // The program view shows the line as it stands, not as the form reads it.
  const auto program = client_->Get("/api/v1/program", {{"name", "R1/Program/glue.src"}}, WithToken());
  ASSERT_TRUE(program);
  // The list counts from 0 and the requests count entries from 1, so element 1 is the fold that is
  // opened below as entry 2.
  const auto entry = json::parse(program->body)["entries"][1];
  EXPECT_EQ(entry["display"], "NOZZLE(NZ3)");
  // The empty default turns a missing finding into a failed expectation, where reading the key
  // directly would not be allowed.
  EXPECT_NE(entry.value("readFinding", std::string()).find("OF311"), std::string::npos) << entry.dump();
  const json open = {{"program", "R1/Program/glue.src"}, {"entry", 2}, {"text", "NOZZLE(NZ3)"}};
  auto [status, view] = Call("/api/v1/form/open", open);
  ASSERT_EQ(status, 200) << view.dump();
  ASSERT_FALSE(view["readFindings"].empty());
  EXPECT_EQ(view["readFindings"][0]["code"], "OF311");
  EXPECT_NE(view["readFindings"][0]["text"].get<std::string>().find("--read: warning OF311"), std::string::npos);
  // Accepted untouched: the line stays as it stands.
  auto accepted = Call("/api/v1/form/accept", {{"formId", view["formId"]}});
  ASSERT_EQ(accepted.first, 200) << accepted.second.dump();
  EXPECT_TRUE(accepted.second["unchanged"]);
  EXPECT_EQ(Read("R1/Program/glue.src"), before);
  // Changed, it is written only once the user confirmed what they saw.
  view = Call("/api/v1/form/open", open).second;
  // The accept closed the first form, so the line was opened anew and has a new id. Only now does
  // a value differ from the line, which is what makes the confirmation necessary.
  ASSERT_EQ(Call("/api/v1/form/set", {{"formId", view["formId"]}, {"list", "%P 4:NZ2"}}).first, 200);
  ExpectRefused(Post("/api/v1/form/accept", json{{"formId", view["formId"]}}.dump(), WithToken()), 409, "confirm");
  EXPECT_EQ(Read("R1/Program/glue.src"), before);
  // The 409 before left the form open, so the same id is accepted once confirm is sent along.
  ASSERT_EQ(Call("/api/v1/form/accept", {{"formId", view["formId"]}, {"confirm", true}}).first, 200);
  EXPECT_NE(Read("R1/Program/glue.src").find(";FOLD NOZZLE(NZ2)\nGLUE_NOZZLE(NZ2)\n"), std::string::npos);
}

TEST_F(PendantFilesTest, AValueWithALineBreakOrAQuoteNeverChangesTheShapeOfTheProgram) {
  const auto lines = [](const std::string& text) { return std::count(text.begin(), text.end(), '\n'); };
  const std::string before = Read("R1/Program/measure.src");
  // A lone carriage return, a line feed, both together, and a quote. Taken over unchanged, the
  // second value would put a DEF line of its own into the program.
  for (const char* value : {"X1\rEND", "X1\nDEF evil( )", "X1\r\nHALT", "X\"Q"}) {
    SCOPED_TRACE(json(value).dump());
    const auto view = Call("/api/v1/form/open", {{"program", "R1/Program/measure.src"}, {"entry", 2}}).second;
    ASSERT_TRUE(view.contains("formId")) << view.dump();
    // The status is deliberately left unchecked: the value may be refused here or only on accept,
    // and what counts is the file afterwards.
    Call("/api/v1/form/set", {{"formId", view["formId"]}, {"list", std::string("%P 4:") + value}});
    // Refused where it is given, or where it would be written: never a new line.
    const auto accepted = Call("/api/v1/form/accept", {{"formId", view["formId"]}, {"confirm", true}});
    const std::string after = Read("R1/Program/measure.src");
    EXPECT_EQ(lines(after), lines(before)) << accepted.second.dump() << "\n" << after;
    // The first and the last END line are the same one, so no second END was slipped in.
    EXPECT_EQ(after.find("\nEND\n"), after.rfind("\nEND\n")) << after;
    EXPECT_EQ(after.find('\r'), std::string::npos) << after;
    EXPECT_EQ(after.find('"'), std::string::npos) << after;
    // Closes the form where the accept was refused, so the next value starts from a fresh one.
    // After a successful accept there is nothing to close, and the answer is ignored either way.
    Call("/api/v1/form/cancel", {{"formId", view["formId"]}});
  }
}

TEST_F(PendantFilesTest, ProgramsAndPackagesChangedOnDiskAreReadAgain) {
  // The default 0 covers a program that has no version yet. The test only needs the number to
  // grow, not by how much.
  const auto version = State()["versions"].value("R1/Program/pick.src", 0);
  WriteText(root_ / "R1/Program/pick.src", Pick() + "; edited elsewhere\n");
  EXPECT_TRUE(Eventually([&](const json& s) { return s["versions"].value("R1/Program/pick.src", 0) > version; }));
  // A new program appears in the list.
  WriteText(root_ / "R1/Program/extra.src", "DEF extra( )\nEND\n");
  EXPECT_TRUE(Eventually([](const json& s) {
    const auto& p = s["programs"];
    return std::find(p.begin(), p.end(), "R1/Program/extra.src") != p.end();
  }));

  // A form file edited while the pendant runs: the next insert has the new form.
  std::string gripper = OrvaForm::platform::ReadFileBytes(dir_ / "packages/gripper/gripper.form");
  // The searched text is 10 characters long. If the sample form had another default, find would
  // give npos and replace would throw, so the test could not pass on an unedited form.
  gripper.replace(gripper.find("DEFAULT 40"), 10, "DEFAULT 45");
  WriteText(dir_ / "packages/gripper/gripper.form", gripper);
  // A package that no longer reads is listed with all its findings; the others still load.
  WriteText(dir_ / "packages/broken/broken.form",
            "form BROKEN\nkeyword BROKEN\nparam A\n  field {NUMBER: MIN 1\nparam A\n");
  EXPECT_TRUE(Eventually([](const json& s) {
    for (const auto& p : s["packages"]["packages"]) {
      // The list may be read before the new package is in it. The lambda then answers false and is
      // asked again.
      if (p["package"] == "broken") return !p["loaded"].get<bool>() && !p["findings"].empty();
    }
    return false;
  }));
  // Kept in a local, because State returns by value and the loop must not walk a part of a
  // temporary that is already gone.
  const auto packages = State()["packages"];
  for (const auto& p : packages["packages"]) {
    if (p["package"] != "broken") {
      EXPECT_TRUE(p["loaded"]) << p.dump();
    }
  }
  const auto view = Call("/api/v1/form/insert",
                         {{"program", "R1/Program/pick.src"}, {"entry", 3}, {"form", "GRIPPER"}});
  ASSERT_EQ(view.first, 200) << view.second.dump();
  // 45 can only come from the edited default, as no value was set. The gripper's file was written
  // before the broken one, whose listing was waited for above.
  EXPECT_EQ(view.second["programLine"], "GRIPPER(CLOSE,45,0.5)");
}

TEST_F(PendantFilesTest, TheWatchListFindsTheProgramsDataRefusesUnknownNamesAndRemoves) {
  ExpectRefused(Post("/api/v1/watch", R"({"name":"NO_SUCH_VARIABLE"})", WithToken()), 404,
                "no variable NO_SUCH_VARIABLE");
  // BEADS is the glue program's own: unknown without the program, found with it.
  ExpectRefused(Post("/api/v1/watch", R"({"name":"BEADS"})", WithToken()), 404, "no variable BEADS");
  ASSERT_EQ(Call("/api/v1/watch", {{"name", "BEADS"}, {"program", "R1/Program/glue.src"}}).first, 200);
  ASSERT_EQ(Call("/api/v1/watch", {{"name", "GRIPPER_SHUT"}}).first, 200);
  EXPECT_TRUE(Eventually([](const json& s) {
    // The list keeps the order in which the names were added. BEADS has its value 3 from glue.dat,
    // written in SetUp.
    return s["watch"].size() == 2 && s["watch"][0]["name"] == "BEADS" && s["watch"][0]["value"] == "3";
  })) << State()["watch"].dump();
  // The name is given in small letters and still removes BEADS: names are matched without regard
  // to case.
  const auto [status, list] = Call("/api/v1/watch/remove", {{"name", "beads"}, {"program", "R1/Program/glue.src"}});
  ASSERT_EQ(status, 200);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0]["name"], "GRIPPER_SHUT");
  ExpectRefused(Post("/api/v1/watch/remove", R"({"name":"BEADS"})", WithToken()), 404, "no BEADS");
}

TEST_F(PendantFilesTest, AnAnsweredTouchUpDialogsMessagesBelongToTheTouchUp) {
  json axes = State()["robot"]["axes"];
  // Only the first axis changes, and the others keep their current values. This position leads to
  // a dialog, where the far one in the refused touch-up test does not.
  axes[0] = 2;
  ASSERT_EQ(Call("/api/v1/robot/jog", {{"axes", axes}}).first, 200);
  const auto [status, started] = Call("/api/v1/robot/touchup", {{"program", "R1/Program/measure.src"}, {"entry", 2}});
  ASSERT_EQ(status, 200) << started.dump();
  ASSERT_TRUE(started["dialogShown"]) << started.dump();
  // While the dialog is open a second touch-up gets 409. After the answer the last line of this
  // test shows that a new one may start.
  ExpectRefused(Post("/api/v1/robot/touchup", R"({"program":"R1/Program/measure.src","entry":2})", WithToken()), 409,
                "waiting for its answer");
  ASSERT_EQ(Call("/api/v1/robot/jog", {{"axes", axes}}).first, 200);  // something else in between
  json dialog;
  const json state = State();
  for (const auto& m : state["messages"]) {
    if (m["kind"] == "dialog") dialog = m;
  }
  ASSERT_TRUE(dialog.is_object()) << state.dump();
  // The number to send back is looked up by the answer's text, so the order of the buttons does
  // not matter.
  json yes;
  for (const auto& a : dialog["answers"]) {
    if (a["text"] == "Yes") yes = a["answer"];
  }
  ASSERT_EQ(Call("/api/v1/dialogs/answer", {{"handle", dialog["handle"]}, {"answer", yes}}).first, 200);
  EXPECT_TRUE(Eventually([](const json& s) {
    for (const auto& e : s["journal"]) {
      // The first such entry decides. Its source has to be the touch-up, although a jog came in
      // between and the message only followed the dialog's answer.
      if (e["key"] == "PointTouched") return e["source"] == "touch-up of PROBE1";
    }
    return false;
  })) << State()["journal"].dump();
  EXPECT_EQ(Call("/api/v1/robot/touchup", {{"program", "R1/Program/measure.src"}, {"entry", 2}}).first, 200);
}

TEST_F(PendantFilesTest, OperatorMessagesOfAKeyAreJournaledWithTimeAndSource) {
  ASSERT_EQ(Call("/api/v1/keys/press", {{"key", "PROBE_DONE"}}).first, 200);
  EXPECT_TRUE(Eventually([](const json& s) {
    for (const auto& e : s["journal"]) {
      // All three conditions are asked of the same entry, so a text from one message and a source
      // from another do not add up to a match.
      if (e["source"] == "key PROBE_DONE" && e["text"] == "The probe run is finished" && !e["time"].empty())
        return true;
    }
    return false;
  }));
}

TEST(ProgramTextTest, FormBlocksAreWrittenInTheFilesOwnLineEnds) {
  const struct {
    const char* name;
    std::string bytes;
    std::size_t index;
    bool replace;
    std::string expected;
  } cases[] = {
      {"CR LF, replaced", "DEF a( )\r\n;FOLD G(1)\r\nG1\r\n;ENDFOLD\r\nEND\r\n", 1, true,
       "DEF a( )\r\n;FOLD G(2)\r\nG2\r\n;ENDFOLD\r\nEND\r\n"},
      {"LF without a final line end, inserted", "DEF a( )\nEND", 0, false, "DEF a( )\n;FOLD G(2)\nG2\n;ENDFOLD\nEND"},
      {"an unclosed block stays lines", "DEF a( )\n;FOLD G(1)\nEND\n", 1, false,
       "DEF a( )\n;FOLD G(1)\n;FOLD G(2)\nG2\n;ENDFOLD\nEND\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The index counts from 0, and a whole fold counts as one entry: in the first case index 1 is
    // the fold that is replaced. Without replace the block goes in after the entry, so index 0
    // puts it behind DEF. In the last case the unclosed fold line is an entry by itself, and the
    // block follows it.
    EXPECT_EQ(ProgramText::Parse(c.bytes).WithForm(c.index, c.replace, "G(2)", {"G2"}), c.expected);
  }
  // The text has a single line with index 0, so index 1 is the first one out of range. It has to
  // throw, not append.
  EXPECT_THROW(ProgramText::Parse("A\n").WithForm(1, true, "G", {}), std::out_of_range);
}

}  // namespace
}  // namespace orvaform_pendant
