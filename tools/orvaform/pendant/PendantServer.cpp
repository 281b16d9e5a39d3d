#include "PendantServer.h"

#include <httplib.h>

#include <iostream>
#include <random>

#include "FormRun.h"
#include "OrvaForm/Error.h"

namespace orvaform_pendant {

namespace fs = std::filesystem;

namespace {

constexpr char kTokenHeader[] = "X-Pendant-Token";
constexpr char kJsonType[] = "application/json; charset=utf-8";

std::string Dump(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

void Answer(httplib::Response& res, int status, const Json& body) {
  res.status = status;
  res.set_content(Dump(body), kJsonType);
}

void Refuse(httplib::Response& res, int status, const std::string& message) {
  Answer(res, status, Json{{"error", message}});
}

std::string EventText(const PendantEvent& event) {
  return "event: " + event.name + "\ndata: " + Dump(event.data) + "\n\n";
}

}  // namespace

std::string NewToken() {
  std::random_device random;
  std::uniform_int_distribution<int> digit(0, 15);
  std::string token;
  for (int i = 0; i < 32; ++i) token += "0123456789abcdef"[digit(random)];
  return token;
}

fs::path DefaultWebDirectory() {
  std::error_code ec;
  fs::path installed = ORVAFORM_PENDANT_WEB_INSTALLED;
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    fs::path beside = self.parent_path().parent_path() / "share" / "orvaform" / "pendant";
    if (fs::is_regular_file(beside / "index.html", ec)) return beside;
  }
  if (fs::is_regular_file(installed / "index.html", ec)) return installed;
  return ORVAFORM_PENDANT_WEB_SOURCE;
}

// ---- the session's thread ----------------------------------------------------

SessionThread::SessionThread(const PendantOptions& options, std::chrono::milliseconds cycle, Listener listener)
    : cycle_(cycle), listener_(std::move(listener)) {
  std::promise<void> ready;
  auto started = ready.get_future();
  thread_ = std::thread([this, &options, &ready] { Run(options, ready); });
  try {
    started.get();
  } catch (...) {
    thread_.join();
    throw;
  }
}

SessionThread::~SessionThread() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void SessionThread::Run(const PendantOptions& options, std::promise<void>& ready) {
  try {
    session_ = std::make_unique<PendantSession>(options);
  } catch (...) {
    ready.set_exception(std::current_exception());
    return;
  }
  ready.set_value();
  std::unique_lock<std::mutex> lock(mutex_);
  while (!stopping_) {
    wake_.wait_for(lock, cycle_, [this] { return stopping_ || !tasks_.empty(); });
    while (!tasks_.empty()) {
      auto task = std::move(tasks_.front());
      tasks_.pop_front();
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
    if (!events.empty() && listener_) listener_(events);
  } catch (const std::exception& e) {
    std::cerr << "pendant: " << e.what() << '\n';
  }
}

Json SessionThread::Call(std::function<Json(PendantSession&)> work) {
  auto promise = std::make_shared<std::promise<Json>>();
  auto result = promise->get_future();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (stopping_) throw RequestError(503, "the pendant is stopping");
    tasks_.emplace_back([this, promise, work = std::move(work)] {
      try {
        promise->set_value(work(*session_));
      } catch (...) {
        promise->set_exception(std::current_exception());
      }
      // What the request changed reaches every page now, not a cycle later.
      PumpAndTell();
    });
  }
  wake_.notify_all();
  return result.get();
}

std::vector<PendantEvent> SessionThread::Snapshot() {
  std::vector<PendantEvent> events;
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

// One open event stream: the texts of the events not yet written.
struct PendantServer::Subscriber {
  std::mutex mutex;
  std::condition_variable ready;
  std::deque<std::string> pending;
  bool closed = false;
};

PendantServer::PendantServer(const PendantOptions& options, std::string listen, int port, fs::path webDir)
    : listen_(std::move(listen)), port_(port), webDir_(std::move(webDir)), token_(NewToken()) {
  http_ = std::make_unique<httplib::Server>();
  session_ = std::make_unique<SessionThread>(options, std::chrono::milliseconds(50),
                                             [this](const std::vector<PendantEvent>& e) { Broadcast(e); });
  Routes();
}

PendantServer::~PendantServer() {
  Stop();
  if (thread_.joinable()) thread_.join();
  session_.reset();
}

bool PendantServer::TokenOk(const std::string& given) const {
  if (given.size() != token_.size()) return false;
  unsigned char diff = 0;
  for (std::size_t i = 0; i < given.size(); ++i) diff |= static_cast<unsigned char>(given[i] ^ token_[i]);
  return diff == 0;
}

void PendantServer::Broadcast(const std::vector<PendantEvent>& events) {
  std::string text;
  for (const auto& e : events) text += EventText(e);
  std::lock_guard<std::mutex> lock(subscribersMutex_);
  for (auto it = subscribers_.begin(); it != subscribers_.end();) {
    auto& s = **it;
    std::lock_guard<std::mutex> inner(s.mutex);
    if (s.closed) {
      it = subscribers_.erase(it);
      continue;
    }
    s.pending.push_back(text);
    s.ready.notify_all();
    ++it;
  }
}

void PendantServer::Routes() {
  auto& http = *http_;
  http.new_task_queue = [] { return new httplib::ThreadPool(16); };
  http.set_payload_max_length(kMaxBodyBytes);
  if (!http.set_mount_point("/", webDir_.string())) {
    throw std::runtime_error(webDir_.string() + ": the page's files are missing");
  }
  http.set_post_routing_handler([](const httplib::Request&, httplib::Response& res) {
    res.set_header("X-Content-Type-Options", "nosniff");
    res.set_header("Cache-Control", "no-store");
    res.set_header("Content-Security-Policy",
                   "default-src 'self'; img-src 'self' data:; object-src 'none'; base-uri 'none'; "
                   "frame-ancestors 'none'");
  });
  // Answers the library's own failures (oversized bodies, unknown paths)
  // with a message, as every other refusal is answered.
  http.set_error_handler([](const httplib::Request& req, httplib::Response& res) {
    if (!res.body.empty()) return;
    if (res.status == 413) {
      Refuse(res, 400, "the request is larger than " + std::to_string(kMaxBodyBytes / 1024) + " KB");
    } else if (res.status == 404) {
      Refuse(res, 404, "no such page: " + req.path);
    } else {
      Refuse(res, res.status, "the request cannot be served");
    }
  });
  http.set_exception_handler([](const httplib::Request&, httplib::Response& res, const std::exception_ptr&) {
    Refuse(res, 500, "the request failed inside the pendant");
  });

  using Work = std::function<Json(PendantSession&, const Json&)>;
  auto handle = [this](Work work, bool hasBody) {
    return [this, work = std::move(work), hasBody](const httplib::Request& req, httplib::Response& res) {
      if (!TokenOk(req.get_header_value(kTokenHeader))) return Refuse(res, 403, "the token is missing or wrong");
      Json body = Json::object();
      if (hasBody) {
        body = Json::parse(req.body, nullptr, false);
        if (body.is_discarded() || !body.is_object()) {
          return Refuse(res, 400, "the request's body is no JSON object");
        }
      }
      for (const auto& [name, value] : req.params) {
        if (!body.contains(name)) body[name] = value;
      }
      try {
        Answer(res, 200, session_->Call([&work, &body](PendantSession& s) { return work(s, body); }));
      } catch (const RequestError& e) {
        Refuse(res, e.Status(), e.what());
      } catch (const orvaform_cli::FormFileError& e) {
        Refuse(res, 400, e.what());
      } catch (const OrvaForm::Error& e) {
        Refuse(res, 400, e.what());
      } catch (const Json::exception& e) {
        Refuse(res, 400, std::string("the request does not fit: ") + e.what());
      } catch (const std::exception& e) {
        Refuse(res, 500, e.what());
      }
    };
  };
  http.Get("/api/state", handle([](PendantSession& s, const Json&) { return s.State(); }, false));
  http.Get("/api/program",
           handle([](PendantSession& s, const Json& r) { return s.Program(TextMember(r, "name")); }, false));
  http.Post("/api/form/open", handle([](PendantSession& s, const Json& r) { return s.OpenForm(r); }, true));
  http.Post("/api/form/insert", handle([](PendantSession& s, const Json& r) { return s.InsertForm(r); }, true));
  http.Post("/api/form/set", handle([](PendantSession& s, const Json& r) { return s.SetValue(r); }, true));
  http.Post("/api/form/accept", handle([](PendantSession& s, const Json&) { return s.Accept(); }, true));
  http.Post("/api/form/cancel", handle([](PendantSession& s, const Json&) { return s.Cancel(); }, true));
  http.Post("/api/messages/ack", handle([](PendantSession& s, const Json& r) { return s.Acknowledge(r); }, true));
  http.Post("/api/dialogs/answer", handle([](PendantSession& s, const Json& r) { return s.AnswerDialog(r); }, true));
  http.Post("/api/keys/press", handle([](PendantSession& s, const Json& r) { return s.PressKey(r); }, true));
  http.Post("/api/robot/jog", handle([](PendantSession& s, const Json& r) { return s.Jog(r); }, true));
  http.Post("/api/robot/touchup", handle([](PendantSession& s, const Json& r) { return s.TouchUp(r); }, true));
  http.Post("/api/watch", handle([](PendantSession& s, const Json& r) { return s.Watch(r); }, true));

  http.Get("/api/events", [this](const httplib::Request& req, httplib::Response& res) {
    const std::string given = req.has_header(kTokenHeader) ? req.get_header_value(kTokenHeader)
                                                            : req.get_param_value("token");
    if (!TokenOk(given)) return Refuse(res, 403, "the token is missing or wrong");
    auto subscriber = std::make_shared<Subscriber>();
    // The first events bring the page up to date; they are queued on the
    // session's thread, so no change between them and the stream is lost.
    session_->Call([this, subscriber](PendantSession& s) {
      std::string text;
      for (const auto& e : s.Snapshot()) text += EventText(e);
      subscriber->pending.push_back(std::move(text));
      std::lock_guard<std::mutex> lock(subscribersMutex_);
      subscribers_.push_back(subscriber);
      return Json();
    });
    res.set_header("X-Accel-Buffering", "no");
    res.set_chunked_content_provider(
        "text/event-stream",
        [this, subscriber](std::size_t, httplib::DataSink& sink) {
          std::unique_lock<std::mutex> lock(subscriber->mutex);
          subscriber->ready.wait_for(lock, std::chrono::seconds(10),
                                     [&] { return !subscriber->pending.empty() || stopped_.load(); });
          if (stopped_.load()) {
            subscriber->closed = true;
            sink.done();
            return false;
          }
          std::string text;
          if (subscriber->pending.empty()) text = ": still here\n\n";
          while (!subscriber->pending.empty()) {
            text += subscriber->pending.front();
            subscriber->pending.pop_front();
          }
          lock.unlock();
          if (!sink.write(text.data(), text.size())) {
            std::lock_guard<std::mutex> again(subscriber->mutex);
            subscriber->closed = true;
            return false;
          }
          return true;
        },
        [subscriber](bool) {
          std::lock_guard<std::mutex> lock(subscriber->mutex);
          subscriber->closed = true;
        });
  });
}

void PendantServer::Start() {
  if (port_ == 0) {
    port_ = http_->bind_to_any_port(listen_);
    if (port_ < 0) throw std::runtime_error("cannot listen on " + listen_);
  } else if (!http_->bind_to_port(listen_, port_)) {
    throw std::runtime_error("cannot listen on " + listen_ + ":" + std::to_string(port_));
  }
  thread_ = std::thread([this] { http_->listen_after_bind(); });
}

void PendantServer::Stop() {
  if (stopped_.exchange(true)) return;
  {
    std::lock_guard<std::mutex> lock(subscribersMutex_);
    for (auto& s : subscribers_) {
      std::lock_guard<std::mutex> inner(s->mutex);
      s->ready.notify_all();
    }
  }
  http_->stop();
}

void PendantServer::Wait() {
  if (thread_.joinable()) thread_.join();
}

std::string PendantServer::Address() const {
  const std::string host = listen_.find(':') != std::string::npos ? "[" + listen_ + "]" : listen_;
  return "http://" + host + ":" + std::to_string(port_) + "/?token=" + token_;
}

}  // namespace orvaform_pendant
