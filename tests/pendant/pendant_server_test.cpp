// The pendant's server at the level of bytes on a socket: what it takes
// before it reads a request (sizes, the Host), the port it will not share,
// and that open event streams and slow clients leave every request answered.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "cli/CliRunner.h"
#include "pendant/HttpRules.h"
#include "pendant/PendantServer.h"

namespace orvaform_pendant {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Both paths start from ORVAFORM_SOURCE_DIR, so the servers built here find the example files
// whatever directory the test runs in.
PendantOptions ShippedOptions() {
  PendantOptions options;
  options.programs = fs::path(ORVAFORM_SOURCE_DIR) / "examples/programs";
  options.packages = fs::path(ORVAFORM_SOURCE_DIR) / "examples/packages";
  return options;
}

// A plain TCP connection to 127.0.0.1 whose reads give up after a while.
class RawSocket {
 public:
  // A failure to connect is not reported here but kept for Connected(), which the tests check. The
  // time limit holds for each recv, not for a whole answer: a server that keeps sending small
  // pieces can keep ReadUntil going for longer than readSeconds.
  explicit RawSocket(int port, int readSeconds = 10) : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
    timeval limit{readSeconds, 0};
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // Port and address go into the structure in network byte order, hence htons and htonl.
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  }
  ~RawSocket() { ::close(fd_); }
  // The object owns its descriptor. A copy would close the same number a second time, perhaps
  // after the system had given it to another connection; so the tests that keep many sockets hold
  // them by unique_ptr.
  RawSocket(const RawSocket&) = delete;
  RawSocket& operator=(const RawSocket&) = delete;

  bool Connected() const { return connected_; }
  // Sends all of bytes; false once the server no longer takes them.
  bool Send(const std::string& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
      // send may take only part of the bytes, so the loop goes on from where it stopped. Without
      // MSG_NOSIGNAL, writing to a connection the server has closed would raise SIGPIPE and end
      // the whole test program; with it the call fails and Send returns false.
      const auto n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) return false;
      sent += static_cast<std::size_t>(n);
    }
    return true;
  }
  // Reads until the text holds what, the server closes, or the time is up.
  std::string ReadUntil(const std::string& what) {
    // The search covers everything received since the last Clear, so text that came earlier ends
    // the wait at once. A caller waiting for a second occurrence has to call Clear first.
    while (received_.find(what) == std::string::npos) {
      char chunk[4096];
      const auto n = ::recv(fd_, chunk, sizeof chunk, 0);
      // 0 means the server closed, a negative value an error or the end of the wait. Both return
      // what has come so far, so a caller that needs the text must look for it in the result.
      if (n <= 0) break;
      received_.append(chunk, static_cast<std::size_t>(n));
    }
    return received_;
  }
  // The text to wait for starts with a zero byte, which the textual answers here do not contain,
  // so reading ends only at the close or the time limit. It is built with std::string(1, '\0')
  // because a literal starting with that byte would become an empty string, which find reports at
  // once.
  std::string ReadToEnd() { return ReadUntil(std::string(1, '\0') + "never"); }
  // Whether the server closed the connection (rather than the wait ending).
  bool ClosedByServer() {
    char byte;
    // Only an orderly close gives 0; a wait that ran out gives -1 and waiting data gives 1, and
    // both count as not closed. A byte read here is lost to ReadUntil, since it does not go into
    // received_.
    return ::recv(fd_, &byte, 1, 0) == 0;
  }
  // Forgets what was read so far.
  void Clear() { received_.clear(); }

 private:
  int fd_;
  bool connected_ = false;
  // Grows over successive ReadUntil calls and may hold bytes beyond the text waited for.
  std::string received_;
};

// A status of 0 means that no status line was received, so a missing answer fails the comparison
// with the expected status.
struct RawAnswer {
  int status = 0;
  std::string head;
  std::string body;
};

// In "HTTP/1.1 200 OK" the status begins at offset 9, and atoi stops at the blank after 200; the
// length check makes sure three characters stand there. Without an empty line the whole text
// becomes the head and the body stays empty. Only the first answer in the text is read, and the
// body is kept as it came over the connection.
RawAnswer ParseAnswer(const std::string& text) {
  RawAnswer answer;
  const auto end = text.find("\r\n\r\n");
  answer.head = text.substr(0, end);
  if (end != std::string::npos) answer.body = text.substr(end + 4);
  if (text.rfind("HTTP/1.", 0) == 0 && text.size() > 12) answer.status = std::atoi(text.c_str() + 9);
  return answer;
}

// Each test gets a server of its own on a free port, so jogs and open connections of one test do
// not reach the next.
class PendantServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Port 0 lets the system choose a free port. The number is therefore read back after Start,
    // and host_, the value a valid Host line must carry, is built from it.
    server_ = std::make_unique<PendantServer>(ShippedOptions(), "127.0.0.1", 0, DefaultWebDirectory());
    server_->Start();
    port_ = server_->Port();
    host_ = "127.0.0.1:" + std::to_string(port_);
  }

  // Sends bytes on a new connection and reads the answer until the server
  // closes.
  RawAnswer Exchange(const std::string& bytes) {
    RawSocket socket(port_);
    EXPECT_TRUE(socket.Connected());
    // The result of Send is ignored on purpose: the server may refuse and stop reading before an
    // oversized request is out, and what counts is the answer it gave.
    socket.Send(bytes);
    return ParseAnswer(socket.ReadToEnd());
  }
  std::string Request(const std::string& method, const std::string& target, const std::string& host,
                      const std::string& extra = "") const {
    // An empty host leaves the Host line out altogether. extra must consist of complete lines,
    // each with its own line end, because the last line end added here closes the header; a body
    // is appended by the caller. "Connection: close" lets ReadToEnd finish with the answer instead
    // of waiting for the time limit.
    return method + " " + target + " HTTP/1.1\r\n" + (host.empty() ? "" : "Host: " + host + "\r\n") +
           "Connection: close\r\n" + extra + "\r\n";
  }
  std::string TokenLine() const { return "X-Pendant-Token: " + server_->Token() + "\r\n"; }
  // The server still answers a well-formed request.
  void ExpectStillServing() {
    const auto answer = Exchange(Request("GET", "/api/state", host_, TokenLine()));
    EXPECT_EQ(answer.status, 200) << answer.head;
  }

  std::unique_ptr<PendantServer> server_;
  int port_ = 0;
  std::string host_;
};

// ---- sizes, before the token and before the body ----------------------------

std::string Chunked(std::size_t total, std::size_t chunk) {
  std::string body;
  char size[32];
  // The size of a chunk is written in hexadecimal, as the chunked coding demands: 8192 becomes
  // "2000".
  std::snprintf(size, sizeof size, "%zx\r\n", chunk);
  // Whole chunks are sent until total is reached, so the body is rounded up: a total of 10 in
  // chunks of 4 gives 12 bytes. The chunk of size 0 after them ends the body.
  for (std::size_t sent = 0; sent < total; sent += chunk) body += size + std::string(chunk, '5') + "\r\n";
  return body + "0\r\n\r\n";
}

TEST_F(PendantServerTest, OversizedHeadersAndBodiesAreRefusedTokenOrNot) {
  std::string manyLines;
  // Counting up to and including kMaxHeaderLines gives one line more than the limit, even before
  // the Host and Connection lines that Request adds.
  for (std::size_t i = 0; i <= kMaxHeaderLines; ++i) manyLines += "X-Line-" + std::to_string(i) + ": 1\r\n";
  const std::string longLine = "X-Long: " + std::string(kMaxHeaderLineBytes, 'a') + "\r\n";
  std::string wideHeader;
  // Four lines of 5012 bytes make about 20 kB. The case needs each line to stay within
  // kMaxHeaderLineBytes while the sum exceeds kMaxHeaderBytes; if either limit changes, these
  // numbers may have to follow, or another refusal comes first.
  for (int i = 0; i < 4; ++i) wideHeader += "X-Wide-" + std::to_string(i) + ": " + std::string(5000, 'b') + "\r\n";
  const std::string chunkedHead = "Transfer-Encoding: chunked\r\nContent-Type: application/json\r\n";
  // The expected statuses also fix the order of the checks. Header sizes and an announced length
  // are refused without a token, the length from its number alone: 209715200 bytes are announced
  // and 8 sent. A chunked body shows its size only while it is read, so without a token it gets
  // 403 before that, and with one it gets 400 once the limit is passed.
  const struct {
    const char* name;
    std::string bytes;
    int status;
    const char* words;
  } cases[] = {
      {"too many header lines, no token", Request("GET", "/api/state", host_, manyLines), 431, "header lines"},
      {"too many header lines, with the token", Request("GET", "/api/state", host_, TokenLine() + manyLines), 431,
       "header lines"},
      {"a header line too long", Request("GET", "/", host_, longLine), 431, "header line is longer"},
      {"a header too large in all", Request("GET", "/api/state", host_, wideHeader), 431, "header is larger"},
      {"a request line too long", Request("GET", "/" + std::string(3 * kMaxHeaderBytes, 'x'), host_), 431,
       "header is larger"},
      {"a length beyond the limit, no token",
       Request("POST", "/api/form/set", host_, "Content-Length: 209715200\r\n") + "{\"list\":", 400, "larger than"},
      {"a chunked body beyond the limit, with the token",
       Request("POST", "/api/form/set", host_, TokenLine() + chunkedHead) + Chunked(kMaxBodyBytes + 8192, 8192), 400,
       "larger than"},
      {"a chunked body without the token is not read",
       Request("POST", "/api/form/set", host_, chunkedHead) + Chunked(4 * kMaxBodyBytes, 8192), 403, "token"},
      {"one chunk beyond the limit",
       Request("POST", "/api/form/set", host_, TokenLine() + chunkedHead) +
           Chunked(kMaxBodyBytes + 1, kMaxBodyBytes + 1),
       400, "larger than"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto answer = Exchange(c.bytes);
    EXPECT_EQ(answer.status, c.status) << answer.head;
    EXPECT_NE(answer.body.find(c.words), std::string::npos) << answer.body;
    EXPECT_NE(answer.head.find("application/json"), std::string::npos) << answer.head;
  }
  ExpectStillServing();
}

TEST_F(PendantServerTest, ABodyWithinTheLimitIsReadChunkedOrAfterLeaveToSend) {
  const std::string body = R"({"axes":[0,-90,90,0,0,5]})";
  char size[16];
  // The body has 25 bytes, so its only chunk is headed "19", the hexadecimal size.
  std::snprintf(size, sizeof size, "%zx\r\n", body.size());
  auto chunked = Exchange(Request("POST", "/api/robot/jog", host_, TokenLine() + "Transfer-Encoding: chunked\r\n") +
                          size + body + "\r\n0\r\n\r\n");
  EXPECT_EQ(chunked.status, 200) << chunked.head << chunked.body;

  // A client that asks leave to send its body gets it, then the answer.
  RawSocket socket(port_);
  // Only the header goes out here; the body is held back until the interim answer 100 has been
  // read.
  socket.Send(Request("POST", "/api/robot/jog", host_,
                      TokenLine() + "Expect: 100-continue\r\nContent-Length: " + std::to_string(body.size()) + "\r\n"));
  EXPECT_EQ(ParseAnswer(socket.ReadUntil("\r\n\r\n")).status, 100);
  // ParseAnswer looks at the first status line in the text, so the interim answer has to be
  // dropped or the final one would be read as 100 again.
  socket.Clear();
  socket.Send(body);
  const auto answer = ParseAnswer(socket.ReadToEnd());
  EXPECT_EQ(answer.status, 200) << answer.head << answer.body;
}

// ---- the Host ------------------------------------------------------------------

TEST_F(PendantServerTest, OnlyRequestsForThePrintedAddressAreServed) {
  const std::string port = std::to_string(port_);
  // Every request carries the token, so a 403 can come only from the Host. Names are compared
  // whole and without regard to case, so a longer name that merely begins with a permitted one is
  // refused. The port has to match as well, and leaving it out is refused here because the server
  // is not on port 80.
  const struct {
    std::string host;
    int status;
  } cases[] = {
      {"127.0.0.1:" + port, 200},
      {"localhost:" + port, 200},
      {"LocalHost:" + port, 200},
      {"rebound.example:" + port, 403},
      {"127.0.0.1.rebound.example:" + port, 403},
      {"localhost.rebound.example:" + port, 403},
      {"127.0.0.1:" + std::to_string(port_ + 1), 403},
      {"127.0.0.1", 403},
      {"[::1]:" + port, 403},
      {"127.0.0.1:" + port + ":1", 403},
      {"", 403},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("Host: " + c.host);
    for (const char* target : {"/api/state", "/"}) {
      const auto answer = Exchange(Request("GET", target, c.host, TokenLine()));
      EXPECT_EQ(answer.status, c.status) << target << "\n" << answer.head;
      // The token in the page's address never leaves it in a Referer.
      EXPECT_NE(answer.head.find("Referrer-Policy: no-referrer"), std::string::npos) << answer.head;
      // The token check answers 403 too; the word in the body shows that this refusal is about the
      // host.
      if (c.status == 403) {
        EXPECT_NE(answer.body.find("host"), std::string::npos) << answer.body;
      }
    }
  }
}

TEST(HostCheckTest, TheNamesEachKindOfAddressStandsFor) {
  using Bound = HostCheck::Bound;
  const struct {
    const char* printed;
    Bound bound;
    std::vector<std::string> allowed;
    std::vector<std::string> refused;
  } cases[] = {
      {"[::1]", Bound::kLoopbackV6, {"[::1]:80", "localhost:80"}, {"127.0.0.1:80", "[::2]:80", "::1:80"}},
      {"localhost", Bound::kLoopbackV4, {"localhost:80", "127.0.0.1:80", "localhost"}, {"127.0.0.2:80"}},
      {"0.0.0.0",
       Bound::kAnyAddress,
       {"10.1.2.3:80", "[fe80::1]:80", "localhost:80", "0.0.0.0:80"},
       {"rebound.example:80", "10.1.2.3:81", "fe80::1:80", "10.1.2.3.example:80"}},
      {"10.0.0.5", Bound::kOther, {"10.0.0.5:80", "10.0.0.5"}, {"localhost:80", "127.0.0.1:80", "10.0.0.6:80"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.printed);
    const HostCheck check(c.printed, c.bound, 80);
    for (const auto& host : c.allowed) EXPECT_TRUE(check.Allows(host)) << host;
    for (const auto& host : c.refused) EXPECT_FALSE(check.Allows(host)) << host;
  }
}

// ---- the page's files and unknown requests -------------------------------------

TEST_F(PendantServerTest, PageFilesAreServedAndNothingOutsideThem) {
  // No token is sent: the page's files are served without one. The targets go out exactly as
  // written, where a client library might tidy "..". "%2e" is a dot, "%2f" a slash and "%00" a
  // zero byte, so the encoded forms must be judged after decoding; a lone "%" cannot be decoded
  // and gets 400 instead of 404.
  const struct {
    const char* method;
    const char* target;
    int status;
    const char* type;
  } cases[] = {
      {"GET", "/", 200, "text/html"},
      {"GET", "/?token=abc", 200, "text/html"},
      {"GET", "/main.js", 200, "text/javascript"},
      {"HEAD", "/pendant.css", 200, "text/css"},
      {"GET", "/../PendantServer.h", 404, "application/json"},
      {"GET", "/%2e%2e/PendantServer.h", 404, "application/json"},
      {"GET", "/..%2fPendantServer.h", 404, "application/json"},
      {"GET", "/%00index.html", 404, "application/json"},
      {"GET", "/main.js%", 400, "application/json"},
      {"GET", "/nothing.js", 404, "application/json"},
      {"POST", "/", 405, "application/json"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.method) + " " + c.target);
    const auto answer = Exchange(Request(c.method, c.target, host_));
    EXPECT_EQ(answer.status, c.status) << answer.head;
    EXPECT_NE(answer.head.find(std::string("Content-Type: ") + c.type), std::string::npos) << answer.head;
    EXPECT_NE(answer.head.find("Content-Security-Policy"), std::string::npos) << answer.head;
    if (std::string(c.method) == "HEAD") {
      EXPECT_TRUE(answer.body.empty());
    }
  }
  // The same requests are sent with and without the token. Without it the answer is 403 in each
  // case, so the token is checked before path and method, and a client without one does not learn
  // which paths exist.
  const struct {
    const char* method;
    const char* target;
    int status;
  } api[] = {
      {"GET", "/api/form/open", 405},
      {"POST", "/api/state", 405},
      {"POST", "/api/events", 405},
      {"GET", "/api/nothing", 404},
  };
  for (const auto& c : api) {
    SCOPED_TRACE(std::string(c.method) + " " + c.target);
    EXPECT_EQ(Exchange(Request(c.method, c.target, host_, TokenLine())).status, c.status);
    EXPECT_EQ(Exchange(Request(c.method, c.target, host_)).status, 403);
  }
}

// ---- the port ------------------------------------------------------------------

TEST_F(PendantServerTest, APortInUseIsNotShared) {
  // The constructor stands outside the try block: the refusal is expected from Start.
  PendantServer second(ShippedOptions(), "127.0.0.1", port_, DefaultWebDirectory());
  try {
    second.Start();
    ADD_FAILURE() << "a second server started on port " << port_;
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("in use"), std::string::npos) << e.what();
  }
  ExpectStillServing();
}

TEST(PendantCommandTest, APortInUseEndsTheStartAndAnOpenAddressIsWarnedAbout) {
  PendantServer holder(ShippedOptions(), "0.0.0.0", 0, DefaultWebDirectory());
  holder.Start();
  const std::string port = std::to_string(holder.Port());
  const struct {
    const char* listen;
    bool warned;
  } cases[] = {{"127.0.0.1", false}, {"0.0.0.0", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.listen);
    // A tool that starts anyway would serve on: the time limit ends it.
    const auto run = cli_test::RunProgram("timeout", {"30", ORVAFORM_CLI, "pendant", "--programs", "examples/programs",
                                                      "--listen", c.listen, "--port", port});
    // Had the time limit ended the tool, timeout would return 124; a 2 is therefore the tool's own
    // status.
    EXPECT_EQ(run.status, 2) << run.out << run.err;
    EXPECT_NE(run.err.find("port " + port + " on " + c.listen + " is in use"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("warning") != std::string::npos, c.warned) << run.err;
  }
}

TEST(ListenWarningTest, NamesWhatAnOpenAddressExposes) {
  const fs::path programs = "/tmp/pendant-copy/programs";
  for (const char* loopback : {"127.0.0.1", "127.0.0.2", "::1", "localhost", "LOCALHOST"}) {
    EXPECT_TRUE(IsLoopbackAddress(loopback)) << loopback;
    EXPECT_EQ(ListenWarning(loopback, IsLoopbackAddress(loopback), programs), "") << loopback;
  }
  for (const char* open : {"0.0.0.0", "::", "192.168.10.4", "cell-pc.example"}) {
    SCOPED_TRACE(open);
    EXPECT_FALSE(IsLoopbackAddress(open));
    const std::string warning = ListenWarning(open, IsLoopbackAddress(open), programs);
    for (const std::string& words : {std::string(open), programs.string(), std::string("virtual cell"),
                                     std::string("token"), std::string("warning")}) {
      EXPECT_NE(warning.find(words), std::string::npos) << words << "\n" << warning;
    }
  }
}

// ---- many pages and slow clients -----------------------------------------------

double Percentile(std::vector<double> values, double p) {
  // values is a copy, so sorting leaves the caller's order alone. Adding 0.5 rounds to the nearest
  // position: for 200 values and p 0.99, 0.99 * 199 + 0.5 is 197.51, which gives index 197. values
  // must not be empty, since size() - 1 would wrap around, and p must lie between 0 and 1.
  std::sort(values.begin(), values.end());
  const auto at = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1) + 0.5);
  return values[at];
}

TEST_F(PendantServerTest, OpenStreamsAndSlowClientsLeaveEveryRequestAnswered) {
  // Streams and slow clients together hold 150 connections open while the 200 requests are made,
  // each on a connection of its own.
  constexpr int kStreams = 100;
  constexpr int kTrickling = 25;
  constexpr int kIdle = 25;
  constexpr int kRequests = 200;

  std::vector<std::unique_ptr<RawSocket>> streams;
  for (int i = 0; i < kStreams; ++i) {
    auto stream = std::make_unique<RawSocket>(port_);
    ASSERT_TRUE(stream->Connected());
    // The token stands in the address, because a browser's EventSource cannot set a header of its
    // own. There is no "Connection: close", as the stream is meant to stay open.
    stream->Send("GET /api/events?token=" + server_->Token() + " HTTP/1.1\r\nHost: " + host_ + "\r\n\r\n");
    // Each page is brought up to date before the next opens.
    ASSERT_NE(stream->ReadUntil("event: robot").find("event: robot"), std::string::npos) << "stream " << i;
    streams.push_back(std::move(stream));
  }
  // Clients that never finish a header: some send a byte now and then,
  // some nothing at all; none has a token.
  std::vector<std::unique_ptr<RawSocket>> slow;
  for (int i = 0; i < kTrickling + kIdle; ++i) {
    slow.push_back(std::make_unique<RawSocket>(port_));
    ASSERT_TRUE(slow.back()->Connected());
  }
  std::atomic<bool> done{false};
  // Each slow client gets one byte every 20 ms. The last 200 bytes alone take 4 seconds, longer
  // than the pauses between the requests add up to, and the empty line that would end the header
  // is never sent. The thread uses only the first kTrickling sockets, and the vector does not
  // change while it runs.
  std::thread trickle([&] {
    const std::string header = "GET /api/state HTTP/1.1\r\nHost: " + host_ + "\r\nX-Slow: " + std::string(200, 's');
    for (std::size_t at = 0; !done && at < header.size(); ++at) {
      for (int i = 0; i < kTrickling; ++i) slow[i]->Send(header.substr(at, 1));
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  });

  std::vector<double> millis;
  int answered = 0;
  for (int i = 0; i < kRequests; ++i) {
    httplib::Client client("127.0.0.1", port_);
    client.set_read_timeout(5, 0);
    const auto start = Clock::now();
    const auto res = client.Get("/api/state", {{"X-Pendant-Token", server_->Token()}});
    // The time is noted before the result is looked at, so a request that fails or times out
    // counts in the figures too.
    millis.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    if (res && res->status == 200) ++answered;
    // Spread over a second, so the slow clients trickle meanwhile.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // What a request changes still reaches every open page.
  httplib::Client client("127.0.0.1", port_);
  // Each stream still holds the "event: robot" from its opening. Without Clear, ReadUntil would
  // find that one and told would reach kStreams even if the jog were never announced.
  for (auto& s : streams) s->Clear();
  const auto jog = client.Post("/api/robot/jog", {{"X-Pendant-Token", server_->Token()}},
                               R"({"axes":[10,-90,90,0,0,0]})", "application/json");
  ASSERT_TRUE(jog);
  EXPECT_EQ(jog->status, 200) << jog->body;
  int told = 0;
  for (auto& s : streams) told += s->ReadUntil("event: robot").find("event: robot") != std::string::npos;
  // Ends the trickling early; join then waits for little more than the current round, not for the
  // rest of the header.
  done = true;
  trickle.join();

  std::printf(
      "[ figures  ] %d event streams, %d slow and %d idle clients: %d requests, p50 %.2f ms, "
      "p99 %.2f ms, max %.2f ms\n",
      kStreams, kTrickling, kIdle, kRequests, Percentile(millis, 0.5), Percentile(millis, 0.99),
      *std::max_element(millis.begin(), millis.end()));
  EXPECT_EQ(answered, kRequests);
  EXPECT_LT(*std::max_element(millis.begin(), millis.end()), 2000.0);
  EXPECT_EQ(told, kStreams);
}

TEST_F(PendantServerTest, IdleClientsBeyondTheLimitMakeRoomForRequests) {
  // Both ends of every connection are in this process.
  rlimit files{};
  ::getrlimit(RLIMIT_NOFILE, &files);
  // Each connection costs two descriptors, one for the client and one for the server; 256 more are
  // left for everything else. The hard limit cannot be raised by an ordinary process, so the test
  // is skipped when it is too low.
  if (files.rlim_max < 2 * kMaxConnections + 256) GTEST_SKIP() << "too few open files allowed";
  // Only the soft limit is raised, and max keeps a higher one as it is.
  files.rlim_cur = std::max<rlim_t>(files.rlim_cur, 2 * kMaxConnections + 256);
  ::setrlimit(RLIMIT_NOFILE, &files);

  std::vector<std::unique_ptr<RawSocket>> idle;
  // Fills the server exactly to its limit, so each request that follows needs a place that an idle
  // client has to give up.
  for (std::size_t i = 0; i < kMaxConnections; ++i) {
    idle.push_back(std::make_unique<RawSocket>(port_, 5));
    ASSERT_TRUE(idle.back()->Connected());
  }
  for (int i = 0; i < 3; ++i) ExpectStillServing();
  // The first idle clients were closed for them; the last still waits.
  EXPECT_TRUE(idle.front()->ClosedByServer());
  // The request goes over the connection opened last, before the three others came; an answer
  // shows that it was kept and is still usable.
  idle.back()->Send(Request("GET", "/api/state", host_, TokenLine()));
  EXPECT_EQ(ParseAnswer(idle.back()->ReadToEnd()).status, 200);
}

}  // namespace
}  // namespace orvaform_pendant
