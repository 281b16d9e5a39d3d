#pragma once
// The virtual pendant's HTTP layer: it serves the page's files, checks the
// per-run token, reads each request's JSON, hands it to the session on the
// session's own thread and writes the answer; server-sent events carry what
// the session's pump found changed to every open page.
//
//   PendantServer server(options, "127.0.0.1", 0, webDir);
//   server.Start();                           // binds, starts the threads
//   server.Address();                         // "http://127.0.0.1:PORT/?token=..."
//   server.Wait();                            // until Stop()
//
// Every /api/ request and the event stream need the token: in the header
// "X-Pendant-Token" or, for the event stream, as "?token=". A missing or
// wrong token gets 403 and changes nothing; a body that is no JSON object or
// larger than kMaxBodyBytes gets 400 with {"error": message}. A fault in one
// request is answered and never stops the server.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <future>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "PendantSession.h"

namespace httplib {
class Server;
}

namespace orvaform_pendant {

inline constexpr std::size_t kMaxBodyBytes = std::size_t{64} * 1024;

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

  // Runs work on the session's thread, followed by one pump, and answers
  // its result; rethrows what work threw.
  Json Call(std::function<Json(PendantSession&)> work);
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
  // std::runtime_error when the address cannot be bound.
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

 private:
  struct Subscriber;
  void Routes();
  void Broadcast(const std::vector<PendantEvent>& events);
  bool TokenOk(const std::string& given) const;

  std::string listen_;
  int port_;
  std::filesystem::path webDir_;
  std::string token_;
  std::unique_ptr<httplib::Server> http_;
  std::unique_ptr<SessionThread> session_;
  std::mutex subscribersMutex_;
  std::list<std::shared_ptr<Subscriber>> subscribers_;
  std::atomic<bool> stopped_{false};
  std::thread thread_;
};

// A random token of 32 hexadecimal digits.
std::string NewToken();

// Where the page's files are: beside the installed tool, else in the
// source tree the tool was built from.
std::filesystem::path DefaultWebDirectory();

}  // namespace orvaform_pendant
