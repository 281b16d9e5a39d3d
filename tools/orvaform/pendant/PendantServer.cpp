/*
 * Serves the pendant over HTTP with two threads. The session's thread owns the PendantSession,
 * runs queued calls one at a time and pumps events between them; the loop's thread takes
 * connections, and their handlers run on one strand. A request goes from ReadHeader through
 * OnHeader, Route and ReadBody to Dispatch, which queues the call; its answer is posted back to
 * the strand for Respond, and a kept-alive connection then reads again. Events go from the
 * session's pump through Broadcast to each open stream. At the end the loop's thread is joined
 * first, then the session goes, then the loop object.
 */
#include "PendantServer.h"

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <array>
#include <fstream>
#include <iostream>
#include <optional>
#include <random>
#include <sstream>

#include "FormRun.h"
#include "HttpRules.h"
#include "OrvaForm/Error.h"
#include "PendantRoutes.h"

namespace orvaform_pendant {

namespace fs = std::filesystem;
namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = net::ip::tcp;

namespace {

constexpr char kTokenHeader[] = "X-Pendant-Token";
constexpr char kJsonType[] = "application/json; charset=utf-8";

// kMaxConnections bounds the open files the connections take: they are
// the session's too (every save needs some).
// A request's header, and its body, must arrive within these times.
constexpr auto kHeaderTime = std::chrono::seconds(15);
constexpr auto kBodyTime = std::chrono::seconds(15);
// A write that does not finish within this time ends the connection.
constexpr auto kWriteTime = std::chrono::seconds(30);
// An event stream with nothing to say says so this often, so a page sees a
// server gone and proxies keep the stream open.
constexpr auto kStreamBeat = std::chrono::seconds(10);
// An event stream whose reader lets this much pile up is closed; the page
// opens a new one and is brought up to date.
constexpr std::size_t kMaxStreamBacklog = 4 * 1024 * 1024;

// Writes the JSON on one line, which EventText relies on. Bytes that are no valid UTF-8 are
// replaced, where the default would throw.
std::string Dump(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

// The empty line ends the event. One data line is enough because the JSON text escapes line breaks
// inside its strings.
std::string EventText(const PendantEvent& event) {
  return "event: " + event.name + "\ndata: " + Dump(event.data) + "\n\n";
}

// One answer: its status, content type and body.
struct Reply {
  unsigned status = 200;
  std::string type = kJsonType;
  std::string body;
};

Reply ErrorReply(unsigned status, const std::string& message) {
  return {status, kJsonType, Dump(Json{{"error", message}})};
}

// The answer to what a session call threw.
Reply ReplyFor(std::exception_ptr error) {
  // Specific types come before std::exception, or a RequestError, itself a runtime_error, would
  // lose its status and become 500.
  try {
    std::rethrow_exception(error);
  } catch (const RequestError& e) {
    return ErrorReply(static_cast<unsigned>(e.Status()), e.what());
  } catch (const orvaform_cli::FormFileError& e) {
    return ErrorReply(400, e.what());
  } catch (const OrvaForm::Error& e) {
    return ErrorReply(400, e.what());
  } catch (const Json::exception& e) {
    return ErrorReply(400, std::string("the request does not fit: ") + e.what());
  } catch (const std::exception& e) {
    return ErrorReply(500, e.what());
  } catch (...) {
    return ErrorReply(500, "the request failed inside the pendant");
  }
}

// A template because ordinary answers and the event stream's head are responses with different
// body types.
template <class Header>
void AddSecurityHeaders(Header& header) {
  header.set("X-Content-Type-Options", "nosniff");
  header.set(http::field::cache_control, "no-store");
  header.set("Content-Security-Policy",
             "default-src 'self'; img-src 'self' data:; object-src 'none'; base-uri 'none'; "
             "frame-ancestors 'none'");
  // The page's address holds the token: it must not travel on in a Referer.
  header.set("Referrer-Policy", "no-referrer");
}

std::string_view Std(beast::string_view text) { return {text.data(), text.size()}; }

// Goes through all characters even after a difference, so the time taken does not tell how much of
// the token matched.
bool SameToken(const std::string& expected, std::string_view given) {
  if (given.size() != expected.size()) return false;
  unsigned char diff = 0;
  for (std::size_t i = 0; i < given.size(); ++i) diff |= static_cast<unsigned char>(given[i] ^ expected[i]);
  return diff == 0;
}

// What is wrong with a header's lines, empty when nothing.
std::string HeaderFault(const http::request_header<>& header) {
  std::size_t lines = 0;
  for (const auto& field : header) {
    ++lines;
    // The 4 counts the colon, the space and the two bytes of the line end: a name of 4 and a value
    // of 9 characters make a line of 17 bytes.
    if (field.name_string().size() + field.value().size() + 4 > kMaxHeaderLineBytes) {
      return "a header line is longer than " + std::to_string(kMaxHeaderLineBytes / 1024) + " KB";
    }
  }
  if (lines > kMaxHeaderLines) return "the request has more than " + std::to_string(kMaxHeaderLines) + " header lines";
  return {};
}

std::optional<std::string> ReadWholeFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream bytes;
  // An empty file sets the fail bit of bytes, not the bad bit of in, so it yields an empty text
  // and not nullopt.
  bytes << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return bytes.str();
}

// Declared ahead because the loop's lists point to connections, while the connection's methods
// need the loop's members.
class Connection;

}  // namespace

std::string NewToken() {
  std::random_device random;
  std::uniform_int_distribution<int> digit(0, 15);
  std::string token;
  // 32 hexadecimal digits of 4 bits each give a token of 128 bits.
  for (int i = 0; i < 32; ++i) token += "0123456789abcdef"[digit(random)];
  return token;
}

// Looks beside the program first: for /opt/x/bin/tool that is /opt/x/share/orvaform/pendant. Where
// the link to the program cannot be read, the installed place is next. The source directory comes
// last and is returned without a test; the server's constructor checks that its directory exists.
fs::path DefaultWebDirectory() {
  std::error_code ec;
  const fs::path installed = ORVAFORM_PENDANT_WEB_INSTALLED;
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    const fs::path beside = self.parent_path().parent_path() / "share" / "orvaform" / "pendant";
    if (fs::is_regular_file(beside / "index.html", ec)) return beside;
  }
  if (fs::is_regular_file(installed / "index.html", ec)) return installed;
  return ORVAFORM_PENDANT_WEB_SOURCE;
}

// ---- the session's thread ----------------------------------------------------

SessionThread::SessionThread(const PendantOptions& options, std::chrono::milliseconds cycle, Listener listener)
    : cycle_(cycle), listener_(std::move(listener)) {
  // The constructor waits until the session exists or has failed. That is why the new thread may
  // hold references to options and to the local promise, and why Run must not use options after it
  // has reported.
  std::promise<void> ready;
  auto started = ready.get_future();
  thread_ = std::thread([this, &options, &ready] { Run(options, ready); });
  try {
    started.get();
  } catch (...) {
    // The thread has to be joined before the exception leaves: destroying a joinable std::thread
    // ends the process.
    thread_.join();
    throw;
  }
}

SessionThread::~SessionThread() {
  {
    // Set under the lock, or the change could fall between the waiting thread's test and its
    // sleep, and the wake-up would be missed until the cycle ends.
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void SessionThread::Run(const PendantOptions& options, std::promise<void>& ready) {
  try {
    // Made here and not in the constructor, so that the session is built, used and, at the end of
    // Run, destroyed on one thread.
    session_ = std::make_unique<PendantSession>(options);
  } catch (...) {
    ready.set_exception(std::current_exception());
    return;
  }
  ready.set_value();
  std::unique_lock<std::mutex> lock(mutex_);
  while (!stopping_) {
    // Wakes for a task, for the stop or when the cycle is over; in the last case the queue is
    // empty and the session is just pumped.
    wake_.wait_for(lock, cycle_, [this] { return stopping_ || !tasks_.empty(); });
    while (!tasks_.empty()) {
      auto task = std::move(tasks_.front());
      tasks_.pop_front();
      // The lock is released while a task runs, so other threads can queue more meanwhile, and a
      // task can itself call Submit without a deadlock.
      lock.unlock();
      task();
      lock.lock();
    }
    lock.unlock();
    PumpAndTell();
    lock.lock();
  }
  lock.unlock();
  session_.reset();
}

void SessionThread::PumpAndTell() {
  try {
    auto events = session_->Pump();
    // An empty list is not passed on: its text would be empty, and a chunk of length zero ends a
    // chunked body.
    if (!events.empty() && listener_) listener_(events);
  } catch (const std::exception& e) {
    // Printed and not passed on, because an exception leaving the thread's function would end the
    // process.
    std::cerr << "pendant: " << e.what() << '\n';
  }
}

// Done runs on the session's thread after the work, with either a result or an error. When
// stopping has begun it runs at once on the caller's thread with a 503.
void SessionThread::Submit(Work work, Done done) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!stopping_) {
      tasks_.push_back([this, work = std::move(work), done = std::move(done)] {
        Json result;
        std::exception_ptr error;
        try {
          result = work(*session_);
        } catch (...) {
          error = std::current_exception();
        }
        done(std::move(result), error);
        // What the request changed reaches every page now, not a cycle later.
        PumpAndTell();
      });
      wake_.notify_all();
      return;
    }
  }
  // Reached after the lock is released, so done may call back into this object. Done is still
  // whole here, as it is moved from just in the branch that returns.
  done(Json(), std::make_exception_ptr(RequestError(503, "the pendant is stopping")));
}

// Blocks until the session's thread has answered. It must not be called on that thread, which
// would then wait for itself. An exception from the work is thrown again here.
Json SessionThread::Call(Work work) {
  auto promise = std::make_shared<std::promise<Json>>();
  auto result = promise->get_future();
  Submit(std::move(work), [promise](Json value, std::exception_ptr error) {
    if (error) {
      promise->set_exception(error);
    } else {
      promise->set_value(std::move(value));
    }
  });
  return result.get();
}

std::vector<PendantEvent> SessionThread::Snapshot() {
  std::vector<PendantEvent> events;
  // The local list can be captured by reference because Call returns after the work is done. The
  // empty Json merely satisfies the signature.
  Call([&events](PendantSession& s) {
    events = s.Snapshot();
    return Json();
  });
  return events;
}

fs::path SessionThread::ProgramRoot() {
  fs::path root;
  Call([&root](PendantSession& s) {
    root = s.ProgramRoot();
    return Json();
  });
  return root;
}

// ---- the server ----------------------------------------------------------------

// The event loop and what its connections share. Everything here but
// `stopped` and `serving` is used on the strand only; the loop runs on one
// thread.
struct PendantServer::Loop {
  Loop(std::string token, fs::path webDir) : token(std::move(token)), webDir(std::move(webDir)) {}

  void Accept();
  void OnAccept(const beast::error_code& ec, tcp::socket socket);
  // With every connection taken, the one that has waited longest for a
  // request (idle, or sending it too slowly) makes room; false when none
  // waits.
  bool CloseLongestWaiting();
  void Beat();
  // Called on any thread: the text goes to every open event stream, in the
  // order of the calls.
  void Broadcast(std::string text);
  void StopAll();

  // The order of these members counts: the strand is made from io, and the acceptor and timers
  // from the strand.
  net::io_context io{1};
  net::strand<net::io_context::executor_type> strand = net::make_strand(io);
  tcp::acceptor acceptor{strand};
  net::steady_timer beat{strand};
  net::steady_timer retry{strand};
  const std::string token;
  const fs::path webDir;
  // Filled by Start once the real port is known and before the first accept is posted, so OnHeader
  // can rely on it.
  std::optional<HostCheck> hosts;
  SessionThread* session = nullptr;
  // Weak, so a connection lives as long as a pending operation or a queued answer holds it. Dead
  // entries are dropped when the next client is taken.
  std::vector<std::weak_ptr<Connection>> connections;
  // An event stream waits for events with no operation pending that would
  // keep it alive: the loop holds it until it closes.
  std::vector<std::shared_ptr<Connection>> streams;
  bool full = false;        // the user was told that connections are refused
  std::string acceptFault;  // the last failure to take a connection, told once
  std::atomic<bool> serving{false};
  std::atomic<bool> stopped{false};
};

namespace {

// One client's connection: reads a request, answers it, reads the next;
// or, once it asked for the event stream, writes events until it ends.
class Connection : public std::enable_shared_from_this<Connection> {
 public:
  Connection(PendantServer::Loop& loop, tcp::socket socket) : loop_(loop), stream_(std::move(socket)) {}

  void Begin() { ReadHeader(); }
  void Close();
  // Since when the connection waits for a request it has not yet sent in
  // full; nullopt while it is served or streams events.
  std::optional<std::chrono::steady_clock::time_point> WaitingSince() const { return waitingSince_; }
  // Closes after an answer, reading away what the client still sends for
  // a while first: closing with unread bytes would reset the connection,
  // and the client could lose the answer.
  void CloseAfterAnswer();
  // Queues an event stream's text.
  void Push(const std::shared_ptr<const std::string>& text);

 private:
  void ReadHeader();
  void OnHeader(const beast::error_code& ec);
  void Route(const std::string& path, const std::string& query);
  void ReadBody(const ApiRoute& route, std::string query);
  void Dispatch(const ApiRoute& route, const std::string& query);
  void ServeFile(const std::string& path);
  void Refuse(unsigned status, const std::string& message);
  void Respond(Reply reply);
  void StartStream();
  void OpenStream(std::string snapshot);
  void WriteNext();

  http::request_header<>& Header() { return parser_->get().base(); }
  // Whether the connection can carry another request after this answer.
  bool KeepAlive() { return parser_ && parser_->is_header_done() && parser_->is_done() && parser_->get().keep_alive(); }

  PendantServer::Loop& loop_;
  beast::tcp_stream stream_;
  // Bounds what a line of the header or of a chunked body may hold.
  beast::flat_buffer buffer_{2 * kMaxHeaderBytes};
  // Empty until the first read, and made anew for each request.
  std::optional<http::request_parser<http::string_body>> parser_;
  bool closed_ = false;
  std::optional<std::chrono::steady_clock::time_point> waitingSince_;
  // The event stream.
  std::unique_ptr<http::response<http::empty_body>> streamHead_;
  // Refers to streamHead_, so both must live until the head is written.
  std::unique_ptr<http::response_serializer<http::empty_body>> streamHeadWriter_;
  std::deque<std::shared_ptr<const std::string>> backlog_;
  // The sum of the sizes in backlog_, including the text being written; changed together with the
  // queue.
  std::size_t backlogBytes_ = 0;
  // True while a write is under way. Writes on one socket must not overlap, so Push starts one
  // just when this is false.
  bool writing_ = false;
};

// Several handlers may call this for the same connection; the first call does the work. Closing
// the socket makes pending operations fail, and their handlers then let go of the connection.
void Connection::Close() {
  if (closed_) return;
  closed_ = true;
  waitingSince_.reset();
  const auto self = shared_from_this();  // the stream list may hold the last reference
  if (streamHead_) std::erase(loop_.streams, self);
  beast::error_code ignored;
  stream_.socket().shutdown(tcp::socket::shutdown_both, ignored);
  stream_.close();
}

void Connection::CloseAfterAnswer() {
  if (closed_) return;
  beast::error_code ec;
  stream_.socket().shutdown(tcp::socket::shutdown_send, ec);
  if (ec) return Close();
  // The deadline is set once before the first read, so the whole draining takes two seconds at
  // most, and it also ends after 1 MB.
  stream_.expires_after(std::chrono::seconds(2));
  auto drain = std::make_shared<std::function<void(std::size_t)>>();
  auto discard = std::make_shared<std::array<char, 4096>>();
  *drain = [self = shared_from_this(), drain, discard](std::size_t left) {
    // The handler has its own copies of self and drain, so it can clear the function that started
    // it and still use both.
    self->stream_.async_read_some(net::buffer(*discard), [self, drain, left](beast::error_code ec, std::size_t n) {
      if (ec || n >= left) {
        *drain = nullptr;  // ends the cycle of references
        return self->Close();
      }
      (*drain)(left - n);
    });
  };
  (*drain)(1024 * 1024);
}

void Connection::ReadHeader() {
  if (closed_ || loop_.stopped) return Close();
  // A parser takes one message. The buffer is kept, since it may already hold the beginning of the
  // next request.
  parser_.emplace();
  parser_->header_limit(static_cast<std::uint32_t>(kMaxHeaderBytes));
  parser_->body_limit(kMaxBodyBytes);
  stream_.expires_after(kHeaderTime);
  // Marks the connection as waiting, which lets the loop close it when room is needed. OnHeader
  // clears the mark.
  waitingSince_ = std::chrono::steady_clock::now();
  http::async_read_header(stream_, buffer_, *parser_,
                          [self = shared_from_this()](beast::error_code ec, std::size_t) { self->OnHeader(ec); });
}

void Connection::OnHeader(const beast::error_code& ec) {
  waitingSince_.reset();
  if (ec == http::error::header_limit || ec == http::error::buffer_overflow) {
    return Refuse(431, "the request's header is larger than " + std::to_string(kMaxHeaderBytes / 1024) + " KB");
  }
  // Can come up already here, when the announced content length exceeds the limit.
  if (ec == http::error::body_limit) {
    return Refuse(400, "the request is larger than " + std::to_string(kMaxBodyBytes / 1024) + " KB");
  }
  // The client went away or sent nothing in time, so there is nobody to answer and the connection
  // is closed silently.
  if (ec == http::error::end_of_stream || ec == beast::error::timeout || ec == net::error::operation_aborted ||
      ec == net::error::connection_reset || ec == net::error::eof) {
    return Close();
  }
  if (ec) return Refuse(400, "the request cannot be read: " + ec.message());
  // Lifts the header's deadline: the time the session takes for its answer is not bounded here.
  stream_.expires_never();

  auto& header = Header();
  if (const auto fault = HeaderFault(header); !fault.empty()) return Refuse(431, fault);
  const auto host = Std(header[http::field::host]);
  if (host.empty()) return Refuse(403, "the request names no host; this pendant is " + loop_.hosts->Expected());
  // Tests the name the client asked for, so a page that reaches this address under a foreign host
  // name is refused before anything is routed.
  if (!loop_.hosts->Allows(host)) {
    return Refuse(403, "the request is for the host \"" + std::string(host) + "\", not for this pendant (" +
                           loop_.hosts->Expected() + ")");
  }
  const std::string_view target = Std(header.target());
  const auto question = target.find('?');
  // The address is split before it is decoded, so an escaped question mark (%3F) stays part of the
  // path. The query is passed on still encoded, and ParseQuery takes it apart later.
  const auto path = DecodePercent(target.substr(0, question), false);
  if (!path) return Refuse(400, "the request's address has a broken %-escape");
  Route(*path, question == std::string_view::npos ? std::string() : std::string(target.substr(question + 1)));
}

void Connection::Route(const std::string& address, const std::string& query) {
  const std::string method(Header().method_string());
  if (address.rfind("/api/", 0) != 0) {
    // The page's files are served here without the token, which is tested further down for the API
    // alone.
    if (method != "GET" && method != "HEAD") return Refuse(405, method + " is not served for " + address);
    return ServeFile(address);
  }
  const std::string path = UnversionedApiPath(address);
  std::string given(Header()[kTokenHeader]);
  // A browser's EventSource cannot set headers, so the event stream may bring its token in the
  // query. A header, when present, takes precedence, and of several token values the last one
  // counts.
  if (path == kEventsPath && Header().find(kTokenHeader) == Header().end()) {
    const auto pairs = ParseQuery(query);
    if (pairs) {
      for (const auto& [name, value] : *pairs) {
        if (name == "token") given = value;
      }
    }
  }
  // Tested before the route is looked up, so an answer without the token does not tell which API
  // paths exist.
  if (!SameToken(loop_.token, given)) return Refuse(403, "the token is missing or wrong");
  if (path == kEventsPath) {
    if (method != "GET") return Refuse(405, method + " is not served for " + path);
    return StartStream();
  }
  const ApiRoute* route = FindRoute(method, path);
  if (!route) {
    // With the token, POST on /api/state gets 405 and an unknown path gets 404.
    if (KnownPath(path)) return Refuse(405, method + " is not served for " + path);
    return Refuse(404, "no such page: " + path);
  }
  ReadBody(*route, query);
}

void Connection::ReadBody(const ApiRoute& route, std::string query) {
  // A request without a body is complete with its header and goes on at once.
  if (parser_->is_done()) return Dispatch(route, query);
  // Kept as a function object because it runs either right away or after the interim answer. It
  // can hold the route by reference, since the route lies in the static table.
  auto read = [self = shared_from_this(), &route, query = std::move(query)] {
    self->stream_.expires_after(kBodyTime);
    http::async_read(self->stream_, self->buffer_, *self->parser_,
                     [self, &route, query](beast::error_code ec, std::size_t) {
                       self->stream_.expires_never();
                       if (ec == http::error::body_limit) {
                         return self->Refuse(400, "the request is larger than " + std::to_string(kMaxBodyBytes / 1024) +
                                                      " KB");
                       }
                       if (ec == beast::error::timeout || ec == net::error::operation_aborted ||
                           ec == http::error::end_of_stream || ec == net::error::eof) {
                         return self->Close();
                       }
                       if (ec) return self->Refuse(400, "the request's body cannot be read: " + ec.message());
                       self->Dispatch(route, query);
                     });
  };
  // A client that waits for leave to send its body gets it now that the
  // header passed.
  if (beast::iequals(Header()[http::field::expect], "100-continue")) {
    // Static because the write goes on after this function has returned and still reads the text.
    static const std::string kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
    stream_.expires_after(kWriteTime);
    return net::async_write(stream_, net::buffer(kContinue),
                            [self = shared_from_this(), read](beast::error_code ec, std::size_t) {
                              if (ec) return self->Close();
                              read();
                            });
  }
  read();
}

void Connection::Dispatch(const ApiRoute& route, const std::string& query) {
  Json request = Json::object();
  if (route.needsBody) {
    // With false as the last argument the parser returns a discarded value for broken JSON and
    // does not throw.
    request = Json::parse(parser_->get().body(), nullptr, false);
    if (request.is_discarded() || !request.is_object()) return Refuse(400, "the request's body is no JSON object");
  }
  const auto pairs = ParseQuery(query);
  if (!pairs) return Refuse(400, "the request's address has a broken %-escape");
  for (const auto& [name, value] : *pairs) {
    // The body wins over the query: a name in the body stays when the address gives another. Of a
    // name repeated in the query the first value counts. Values from the query are text.
    if (!request.contains(name)) request[name] = value;
  }
  // The handlers hold the connection while the session works; the loop's weak reference alone
  // would let it vanish.
  loop_.session->Submit([call = route.call,
                         request = std::move(request)](PendantSession& s) { return call(s, request); },
                        [self = shared_from_this()](Json result, std::exception_ptr error) {
                          // On the session's thread: the answer is made here, written on the loop's.
                          Reply reply = error ? ReplyFor(error) : Reply{200, kJsonType, Dump(result)};
                          // Posted to the strand because Respond changes the connection's state,
                          // which must not be touched from the session's thread.
                          net::post(self->loop_.strand,
                                    [self, reply = std::move(reply)]() mutable { self->Respond(std::move(reply)); });
                        });
}

void Connection::ServeFile(const std::string& path) {
  const auto file = WebFile(loop_.webDir, path);
  std::optional<std::string> bytes;
  if (file) bytes = ReadWholeFile(*file);
  // An address that maps to no file and a file that cannot be read get the same answer.
  if (!bytes) return Refuse(404, "no such page: " + path);
  Respond({200, ContentTypeFor(*file), std::move(*bytes)});
}

void Connection::Refuse(unsigned status, const std::string& message) { Respond(ErrorReply(status, message)); }

void Connection::Respond(Reply reply) {
  if (closed_) return;
  if (loop_.stopped) return Close();
  // False when the request was not read to its end, as after a body over the limit: the rest would
  // otherwise be taken for the next request.
  const bool keepAlive = KeepAlive();
  const bool head = parser_ && parser_->is_header_done() && Header().method() == http::verb::head;
  // A request whose header could not be parsed has no usable version, so the answer is sent as
  // HTTP/1.1.
  const unsigned version = parser_ && parser_->is_header_done() ? Header().version() : 11;
  // Shared with the handler, because the response must exist until the write has finished.
  auto res = std::make_shared<http::response<http::string_body>>();
  res->version(version);
  res->result(reply.status);
  AddSecurityHeaders(*res);
  res->set(http::field::content_type, reply.type);
  res->keep_alive(keepAlive);
  if (head) {
    // An answer to HEAD states the length the body would have and sends none.
    res->content_length(reply.body.size());
  } else {
    res->body() = std::move(reply.body);
    res->prepare_payload();
  }
  stream_.expires_after(kWriteTime);
  http::async_write(stream_, *res, [self = shared_from_this(), res, keepAlive](beast::error_code ec, std::size_t) {
    if (ec) return self->Close();
    if (!keepAlive) return self->CloseAfterAnswer();
    self->ReadHeader();
  });
}

void Connection::StartStream() {
  // The first events bring the page up to date; they are made on the
  // session's thread, and the stream joins the others from there, so no
  // change between them and the stream is lost.
  loop_.session->Submit(
      [](PendantSession& s) {
        std::string text;
        for (const auto& e : s.Snapshot()) text += EventText(e);
        return Json(std::move(text));
      },
      [self = shared_from_this()](Json result, std::exception_ptr error) {
        if (error) {
          Reply reply = ReplyFor(error);
          return net::post(self->loop_.strand,
                           [self, reply = std::move(reply)]() mutable { self->Respond(std::move(reply)); });
        }
        // Posted from the session's thread, as later events are, so the strand opens the stream
        // before it pushes those events.
        net::post(self->loop_.strand,
                  [self, text = result.get<std::string>()]() mutable { self->OpenStream(std::move(text)); });
      });
}

void Connection::OpenStream(std::string snapshot) {
  if (closed_) return;
  if (loop_.stopped) return Close();
  loop_.streams.push_back(shared_from_this());
  streamHead_ = std::make_unique<http::response<http::empty_body>>(http::status::ok, Header().version());
  AddSecurityHeaders(*streamHead_);
  streamHead_->set(http::field::content_type, "text/event-stream");
  streamHead_->set("X-Accel-Buffering", "no");
  // The length of a stream is not known beforehand, so each queued text goes out as a chunk of its
  // own.
  streamHead_->chunked(true);
  streamHeadWriter_ = std::make_unique<http::response_serializer<http::empty_body>>(*streamHead_);
  // The snapshot is queued first, and writing_ is set before the head goes out: a Push in between
  // merely adds to the queue, and the head's handler starts writing it.
  backlog_.push_back(std::make_shared<const std::string>(std::move(snapshot)));
  backlogBytes_ = backlog_.back()->size();
  writing_ = true;
  stream_.expires_after(kWriteTime);
  http::async_write_header(stream_, *streamHeadWriter_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
    if (ec) return self->Close();
    self->WriteNext();
  });
}

void Connection::Push(const std::shared_ptr<const std::string>& text) {
  if (closed_) return;
  backlog_.push_back(text);
  backlogBytes_ += text->size();
  // The sum covers what is being written too: 3 MB queued and a new text of 1.5 MB pass the 4 MB
  // and close the stream.
  if (backlogBytes_ > kMaxStreamBacklog) {
    std::cerr << "pendant: an event stream was closed: its page read " << kMaxStreamBacklog / (1024 * 1024)
              << " MB of events too slowly\n";
    return Close();
  }
  if (!writing_) WriteNext();
}

void Connection::WriteNext() {
  if (closed_) return;
  if (backlog_.empty()) {
    writing_ = false;
    // An idle stream must not run into the deadline of its last write.
    stream_.expires_never();
    return;
  }
  writing_ = true;
  // This copy of the pointer keeps the bytes alive until the write ends, even when the text is
  // shared with other streams.
  auto text = backlog_.front();
  stream_.expires_after(kWriteTime);
  net::async_write(stream_, http::make_chunk(net::buffer(*text)),
                   [self = shared_from_this(), text](beast::error_code ec, std::size_t) {
                     // The text stayed at the front while it was written, so that it counted as
                     // backlog. It is removed before the error is looked at, which keeps the sum
                     // right in both cases.
                     self->backlog_.pop_front();
                     self->backlogBytes_ -= text->size();
                     if (ec) return self->Close();
                     self->WriteNext();
                   });
}

template <class T>
void DropExpired(std::vector<std::weak_ptr<T>>& list) {
  std::erase_if(list, [](const std::weak_ptr<T>& w) { return w.expired(); });
}

}  // namespace

void PendantServer::Loop::Accept() {
  // The new socket gets the strand as its executor, so the handlers of its connection run there as
  // well.
  acceptor.async_accept(strand, [this](beast::error_code ec, tcp::socket socket) { OnAccept(ec, std::move(socket)); });
}

void PendantServer::Loop::OnAccept(const beast::error_code& ec, tcp::socket socket) {
  // Returns without a further Accept, which ends the chain of accepts.
  if (stopped || ec == net::error::operation_aborted) return;
  if (ec) {
    // Out of open files, for one: try again shortly, and say so once.
    if (ec.message() != acceptFault) std::cerr << "pendant: cannot take a connection: " << ec.message() << '\n';
    acceptFault = ec.message();
    retry.expires_after(std::chrono::milliseconds(100));
    retry.async_wait([this](beast::error_code waited) {
      if (!waited && !stopped) Accept();
    });
    return;
  }
  // Forgotten after a success, so the same fault is reported again if it comes back.
  acceptFault.clear();
  DropExpired(connections);
  // Dead entries were dropped just before, so the size is not inflated by them. Room is made just
  // when the limit is reached.
  if (connections.size() >= kMaxConnections && !CloseLongestWaiting()) {
    if (!full)
      std::cerr << "pendant: " << kMaxConnections << " connections are open; new ones are closed until some end\n";
    full = true;
    beast::error_code ignored;
    socket.close(ignored);
  } else {
    full = false;
    // Answers are written as header and body: without this a kept-alive
    // connection waits for the client's delayed acknowledgement between them.
    beast::error_code ignored;
    socket.set_option(tcp::no_delay(true), ignored);
    auto connection = std::make_shared<Connection>(*this, std::move(socket));
    connections.push_back(connection);
    connection->Begin();
  }
  Accept();
}

bool PendantServer::Loop::CloseLongestWaiting() {
  std::shared_ptr<Connection> longest;
  for (const auto& weak : connections) {
    auto connection = weak.lock();
    // Connections being served and event streams have no waiting time and are passed over. The
    // earliest start is the longest wait: of 10:00:02 and 10:00:05 the first is closed.
    if (connection && connection->WaitingSince() &&
        (!longest || *connection->WaitingSince() < *longest->WaitingSince())) {
      longest = connection;
    }
  }
  if (!longest) return false;
  longest->Close();
  DropExpired(connections);
  return true;
}

void PendantServer::Loop::Beat() {
  beat.expires_after(kStreamBeat);
  beat.async_wait([this](beast::error_code ec) {
    if (ec || stopped) return;
    // A line that starts with a colon is a comment in an event stream, so the page receives bytes
    // but no event.
    Broadcast(": still here\n\n");
    Beat();
  });
}

void PendantServer::Loop::Broadcast(std::string text) {
  if (!serving || stopped) return;
  // One text is shared by all streams and not copied for each.
  auto shared = std::make_shared<const std::string>(std::move(text));
  net::post(strand, [this, shared] {
    // Push may close a stream, which leaves the list.
    const auto open = streams;
    for (const auto& stream : open) stream->Push(shared);
  });
}

// Runs on the strand. Closing the acceptor, the timers and the connections takes away what the
// event loop waits for, so its run can return and its thread can end.
void PendantServer::Loop::StopAll() {
  beast::error_code ignored;
  acceptor.close(ignored);
  beat.cancel();
  retry.cancel();
  for (const auto& weak : connections) {
    if (auto connection = weak.lock()) connection->Close();
  }
  connections.clear();
}

PendantServer::PendantServer(const PendantOptions& options, std::string listen, int port, fs::path webDir)
    : listen_(std::move(listen)), port_(port), webDir_(std::move(webDir)), token_(NewToken()) {
  std::error_code ec;
  if (!fs::is_directory(webDir_, ec)) throw std::runtime_error(webDir_.string() + ": the page's files are missing");
  // Made before the session, whose thread may call the listener below as soon as it runs. Until
  // Start sets serving, Broadcast drops what comes.
  loop_ = std::make_unique<Loop>(token_, webDir_);
  session_ = std::make_unique<SessionThread>(options, std::chrono::milliseconds(50),
                                             [this](const std::vector<PendantEvent>& events) {
                                               std::string text;
                                               for (const auto& e : events) text += EventText(e);
                                               loop_->Broadcast(std::move(text));
                                             });
  loop_->session = session_.get();
}

PendantServer::~PendantServer() {
  Stop();
  // Stop has posted the closing of everything, so the loop's thread comes to its end. Without a
  // successful Start there is no thread to join.
  if (thread_.joinable()) thread_.join();
  // The session's thread may still hand answers to the loop: it ends first.
  session_.reset();
  loop_.reset();
}

namespace {

tcp::endpoint EndpointFor(net::io_context& io, const std::string& listen, int port) {
  beast::error_code ec;
  const auto address = net::ip::make_address(listen, ec);
  if (!ec) return {address, static_cast<unsigned short>(port)};
  tcp::resolver resolver(io);
  const auto found = resolver.resolve(listen, std::to_string(port), ec);
  if (ec || found.empty()) {
    throw std::runtime_error("cannot listen on " + listen + ": " + (ec ? ec.message() : "the name has no address"));
  }
  return found.begin()->endpoint();
}

HostCheck::Bound BoundKind(const net::ip::address& address) {
  if (address.is_unspecified()) return HostCheck::Bound::kAnyAddress;
  if (address.is_loopback()) return address.is_v4() ? HostCheck::Bound::kLoopbackV4 : HostCheck::Bound::kLoopbackV6;
  return HostCheck::Bound::kOther;
}

}  // namespace

void PendantServer::Start() {
  const tcp::endpoint endpoint = EndpointFor(loop_->io, listen_, port_);
  const std::string where = listen_ + ":" + std::to_string(port_);
  auto& acceptor = loop_->acceptor;
  beast::error_code ec;
  acceptor.open(endpoint.protocol(), ec);
  if (ec) throw std::runtime_error("cannot listen on " + where + ": " + ec.message());
#if !defined(_WIN32)
  // Lets a new start take a port whose last connections still wait out
  // their close; a port another socket listens on stays refused.
  acceptor.set_option(tcp::acceptor::reuse_address(true), ec);
#endif
  acceptor.bind(endpoint, ec);
  if (ec == net::error::address_in_use) {
    throw std::runtime_error("port " + std::to_string(port_) + " on " + listen_ +
                             " is in use: another pendant or program listens there; end it, or choose another "
                             "port with --port (0 picks a free one)");
  }
  if (ec) throw std::runtime_error("cannot listen on " + where + ": " + ec.message());
  acceptor.listen(net::socket_base::max_listen_connections, ec);
  if (ec) throw std::runtime_error("cannot listen on " + where + ": " + ec.message());
  // Read back because port 0 lets the system choose; the host check and Address need the real
  // number.
  port_ = acceptor.local_endpoint().port();
  // An IPv6 address needs brackets before a port: ::1 becomes [::1].
  const std::string printed = listen_.find(':') != std::string::npos ? "[" + listen_ + "]" : listen_;
  loop_->hosts.emplace(printed, BoundKind(endpoint.address()), port_);

  loop_->serving = true;
  // Posted before the thread starts, so the event loop has work from the beginning and does not
  // return at once.
  net::post(loop_->strand, [loop = loop_.get()] {
    loop->Accept();
    loop->Beat();
  });
  thread_ = std::thread([loop = loop_.get()] {
    for (;;) {
      try {
        // An exception from a handler leaves run, and calling it again goes on with the remaining
        // handlers. A normal return means that no work is left.
        loop->io.run();
        return;
      } catch (const std::exception& e) {
        std::cerr << "pendant: " << e.what() << '\n';
      }
    }
  });
}

void PendantServer::Stop() {
  // The first call does the work and later ones return. It does not wait for the end; Wait and the
  // destructor do.
  if (stopped_.exchange(true)) return;
  loop_->stopped = true;
  net::post(loop_->strand, [loop = loop_.get()] { loop->StopAll(); });
}

void PendantServer::Wait() {
  if (thread_.joinable()) thread_.join();
}

// Holds the token, so whoever gets this address can use the API. With port 0 the number is right
// after Start.
std::string PendantServer::Address() const {
  const std::string host = listen_.find(':') != std::string::npos ? "[" + listen_ + "]" : listen_;
  return "http://" + host + ":" + std::to_string(port_) + "/?token=" + token_;
}

bool IsLoopbackAddress(const std::string& listen) {
  beast::error_code ec;
  const auto address = net::ip::make_address(listen, ec);
  if (!ec) return address.is_loopback();
  // Names are not resolved: localhost in upper or lower case counts as loopback, and any other
  // name does not.
  return beast::iequals(listen, "localhost");
}

}  // namespace orvaform_pendant
