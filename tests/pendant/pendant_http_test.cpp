// The pendant's HTTP interface from outside, through a client of the same
// HTTP library: what a faulty or hostile request gets, and that it changes
// nothing and stops nothing.
#include <httplib.h>

#include <filesystem>
#include <memory>
#include <string>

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
    server_ = std::make_unique<PendantServer>(options, "127.0.0.1", 0, DefaultWebDirectory());
    server_->Start();
    client_ = std::make_unique<httplib::Client>("127.0.0.1", server_->Port());
    client_->set_read_timeout(10, 0);
    root_ = server_->ProgramRoot();
  }
  void TearDown() override {
    client_.reset();
    server_.reset();
  }

  httplib::Headers WithToken() const { return {{"X-Pendant-Token", server_->Token()}}; }
  httplib::Result Post(const std::string& path, const std::string& body, const httplib::Headers& headers) {
    return client_->Post(path.c_str(), headers, body, "application/json");
  }
  std::string Pick() const { return OrvaForm::platform::ReadFileBytes(root_ / "R1/Program/pick.src"); }

  std::unique_ptr<PendantServer> server_;
  std::unique_ptr<httplib::Client> client_;
  fs::path root_;
};

void ExpectRefused(const httplib::Result& res, int status, const std::string& words) {
  ASSERT_TRUE(res) << "no answer";
  EXPECT_EQ(res->status, status) << res->body;
  const auto body = json::parse(res->body, nullptr, false);
  ASSERT_TRUE(body.is_object()) << res->body;
  EXPECT_NE(body.value("error", std::string()).find(words), std::string::npos) << res->body;
}

TEST_F(PendantHttpTest, RequestsWithoutTheRightTokenAreRefusedAndChangeNothing) {
  const std::string open = R"({"program":"R1/Program/pick.src","entry":3,"form":"GRIPPER"})";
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
    ExpectRefused(client_->Get("/api/events?token=nope"), 403, "token");
  }
  // Nothing was opened by the refused requests: accepting finds no form.
  ExpectRefused(Post("/api/form/accept", R"({"formId":"x"})", WithToken()), 409, "no inline form");
  EXPECT_EQ(Pick(), before);
}

TEST_F(PendantHttpTest, MalformedRequestsGet400WithAMessage) {
  const struct {
    const char* path;
    std::string body;
    const char* words;
  } cases[] = {
      {"/api/form/insert", "{\"program\": ", "no JSON object"},
      {"/api/form/insert", "[1, 2]", "no JSON object"},
      {"/api/form/insert", "", "no JSON object"},
      {"/api/form/insert", R"({"program":"R1/Program/pick.src","entry":"3","form":"GRIPPER"})", "whole number \"entry\""},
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
    json open = {{"program", c.name}, {"entry", 2}};
    ExpectRefused(Post("/api/form/open", open.dump(), WithToken()), c.status, c.words);
  }
}

TEST_F(PendantHttpTest, UnknownMessagesKeysAndFormsGet404) {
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
  const json formId = json::parse(res->body)["formId"];
  ExpectRefused(Post("/api/form/set", json{{"formId", formId}, {"list", "7:55"}}.dump(), WithToken()), 400, "%P");
  res = Post("/api/form/set", json{{"formId", formId}, {"list", "%P 7:55"}}.dump(), WithToken());
  ASSERT_EQ(res->status, 200) << res->body;
  EXPECT_EQ(json::parse(res->body)["programLine"], "GRIPPER(CLOSE,55,0.5)");
  res = Post("/api/form/accept", json{{"formId", formId}}.dump(), WithToken());
  ASSERT_EQ(res->status, 200) << res->body;

  const std::string block = ";FOLD GRIPPER(CLOSE,55,0.5)\nGRIPPER_CLOSE(55, 0.5)\nDWELL 0.5\n;ENDFOLD\n";
  const std::string after = Pick();
  const auto at = before.find("PTP XPICK\n") + std::string("PTP XPICK\n").size();
  EXPECT_EQ(after, before.substr(0, at) + block + before.substr(at));
  // The shipped program itself is never touched: the pendant works on a copy.
  EXPECT_EQ(OrvaForm::platform::ReadFileBytes(fs::path(ORVAFORM_SOURCE_DIR) / "examples/programs/R1/Program/pick.src"), before);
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
    EXPECT_EQ(ProgramText::Parse(c.bytes).WithForm(c.index, c.replace, "G(2)", {"G2"}), c.expected);
  }
  EXPECT_THROW(ProgramText::Parse("A\n").WithForm(1, true, "G", {}), std::out_of_range);
}

}  // namespace
}  // namespace orvaform_pendant
