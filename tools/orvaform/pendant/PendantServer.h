#pragma once
// The virtual pendant's HTTP layer: it serves the page's files, checks the
// per-run token, reads each request's JSON, hands it to the session on the
// session's own thread and writes the answer; server-sent events carry what
// the session's pump found changed to every open page.
//
//   PendantServer server(options, "127.0.0.1", 0, webDir);
//   server.Start();                           // binds, starts the loop's thread
//   server.Address();                         // "http://127.0.0.1:PORT/?token=..."
//   server.Wait();                            // until Stop()
//
// Every request is read with bounded sizes before anything else is looked
// at: at most kMaxHeaderLines header lines of kMaxHeaderLineBytes each and
// kMaxHeaderBytes in all (431 otherwise), a body of at most kMaxBodyBytes
// however it is sent, chunked or not (400). Then its Host must be the
// address the server printed (403: a page of another name must not reach
// the pendant). Every /api/ request and the event stream need the token: in
// the header "X-Pendant-Token" or, for the event stream, as "?token=". A
// missing or wrong token gets 403 and changes nothing, and the body is not
// read. A body that is no JSON object gets 400; a path no request has gets
// 404, one asked with another method 405. Every refusal is JSON,
// {"error": message}. The requests themselves are the table in
// PendantRoutes.cpp. A fault in one request is answered and never stops
// the server.
//
// One thread serves every connection without blocking, so open event
// streams and slow or idle clients hold no thread: requests are handed to
// the session's thread and answered when it is done. A client that sends
// its header too slowly, or reads its event stream too slowly, is dropped.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "PendantSession.h"

namespace orvaform_pendant {

inline constexpr std::size_t kMaxBodyBytes = 64 * 1024;
inline constexpr std::size_t kMaxHeaderBytes = 16 * 1024;
inline constexpr std::size_t kMaxHeaderLines = 100;
inline constexpr std::size_t kMaxHeaderLineBytes = 8 * 1024;
// Open connections; beyond them the one that waited longest for its request
// makes room.
inline constexpr std::size_t kMaxConnections = 512;

// Runs a session on a thread of its own: requests are queued to it, and
// between requests it pumps the cell every cycle and hands what changed to
// the subscribers.
class SessionThread {
 public:
  using Listener = std::function<void(const std::vector<PendantEvent>&)>;

  // Creates the session on the new thread; rethrows what its constructor threw.
  SessionThread(const PendantOptions& options, std::chrono::milliseconds cycle, Listener listener);
  ~SessionThread();
  SessionThread(const SessionThread&) = delete;
  SessionThread& operator=(const SessionThread&) = delete;

  using Work = std::function<Json(PendantSession&)>;
  // Called on the session's thread with work's result, or what it threw.
  using Done = std::function<void(Json result, std::exception_ptr error)>;

  // Queues work for the session's thread, where it is followed by one pump;
  // done is called there with the outcome (at once, with a 503
  // RequestError, when the thread is stopping).
  void Submit(Work work, Done done);
  // Runs work on the session's thread, followed by one pump, and answers
  // its result; rethrows what work threw.
  Json Call(Work work);
  // The events that bring a new page up to date.
  std::vector<PendantEvent> Snapshot();
  std::filesystem::path ProgramRoot();

 private:
  void Run(const PendantOptions& options, std::promise<void>& ready);
  void PumpAndTell();

  std::chrono::milliseconds cycle_;
  Listener listener_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> tasks_;
  bool stopping_ = false;
  std::unique_ptr<PendantSession> session_;
  std::thread thread_;
};

class PendantServer {
 public:
  PendantServer(const PendantOptions& options, std::string listen, int port, std::filesystem::path webDir);
  ~PendantServer();
  PendantServer(const PendantServer&) = delete;
  PendantServer& operator=(const PendantServer&) = delete;

  // Binds and starts serving on a thread of its own. Throws
  // std::runtime_error when the address cannot be bound, among others when
  // the port is in use: the port is never shared with another listener.
  void Start();
  // Stops serving; open event streams end.
  void Stop();
  // Blocks until the server stops.
  void Wait();

  int Port() const { return port_; }
  const std::string& Token() const { return token_; }
  // The page's address with the token.
  std::string Address() const;
  std::filesystem::path ProgramRoot() { return session_->ProgramRoot(); }

  // The event loop and what its connections share (PendantServer.cpp).
  struct Loop;

 private:
  std::string listen_;
  int port_;
  std::filesystem::path webDir_;
  std::string token_;
  std::unique_ptr<Loop> loop_;
  std::unique_ptr<SessionThread> session_;
  std::atomic<bool> stopped_{false};
  std::thread thread_;
};

// A random token of 32 hexadecimal digits.
std::string NewToken();

// Whether an address to listen on is this machine's loopback ("127.0.0.1",
// "::1", "localhost"); false for any other name.
bool IsLoopbackAddress(const std::string& listen);

// Where the page's files are: beside the installed tool, else in the
// source tree the tool was built from.
std::filesystem::path DefaultWebDirectory();

}  // namespace orvaform_pendant
