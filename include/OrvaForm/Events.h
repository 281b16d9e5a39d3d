#pragma once
// The one way to connect event receivers.
//
// A class with events names a receiver interface (one virtual function per
// event, doing nothing by default) and owns an EventSource of it:
//
//   class CUsrStatKeyEvents { public: virtual ~CUsrStatKeyEvents() = default;
//                             virtual void KeyEvent(...) {} };
//   EventSource<CUsrStatKeyEvents> events_;
//   key->Connect(receiver);                                  // shared_ptr
//   events_.Raise(&CUsrStatKeyEvents::KeyEvent, arg1, arg2); // synchronous
//
// Delivery is synchronous, in the order of connection, over a snapshot: a
// receiver may connect or disconnect others or itself while it is called; a
// receiver disconnected during a delivery is not called after that. The
// source holds receivers weakly: a receiver that is gone is skipped.
//
// For one event, a callable does the work of a receiver class:
//
//   Connection answered = cmd->On(&CShowVarCmdEvents::AnswerEvent,
//                                 [this](const Text& value) { Show(value); });
//
// On() wraps the callable in a receiver of that one event and connects it
// as any other, so the rules above hold for it in the same list. The
// returned Connection owns that receiver: destroying the connection (or
// calling Disconnect) disconnects the callable and frees what it captured,
// and a connection may outlive its source. Keep it in a member beside the
// state the callable uses, declared after that state, so that it ends
// first. OnUntilGone() connects a callable that the source itself keeps
// until it is destroyed; nothing can disconnect it earlier, so it must not
// capture anything that may go away before the source (nor the source's
// own owner, which would keep both alive for ever). The callable gets the
// event's arguments as the receiver function declares them: a by-reference
// argument stays writable.

#include <algorithm>
#include <concepts>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

namespace OrvaForm {

namespace detail {

// What every receiver made from a callable has, whatever its event.
class EventCallback {
 public:
  virtual ~EventCallback() = default;
  bool Connected() const noexcept { return connected_; }
  void EndConnection() noexcept { connected_ = false; }

 private:
  bool connected_ = true;
};

// A receiver that answers one event of Receiver, with these parameters.
template <class Receiver, class... Params>
class EventHandler : public Receiver, public EventCallback {
 public:
  using Event = void (Receiver::*)(Params...);
  explicit EventHandler(Event event) : event_(event) {}
  bool Handles(Event event) const noexcept { return event == event_; }
  virtual void Invoke(Params... params) = 0;

 private:
  Event event_;
};

template <class Receiver, class F, class... Params>
class CallableHandler final : public EventHandler<Receiver, Params...> {
 public:
  template <class G>
  CallableHandler(typename EventHandler<Receiver, Params...>::Event event, G&& callable)
      : EventHandler<Receiver, Params...>(event), callable_(std::forward<G>(callable)) {}
  void Invoke(Params... params) override { std::invoke(callable_, std::forward<Params>(params)...); }

 private:
  F callable_;
};

}  // namespace detail

// Owns a callable connected to one event (see EventSource::On). Moving hands
// the connection on; destroying or Disconnect ends it. A connection that is
// default-made or moved from is empty and ends nothing.
class [[nodiscard]] Connection {
 public:
  // An empty connection, to be assigned one from On().
  Connection() = default;
  // Owns callback (EventSource::On makes it).
  explicit Connection(std::shared_ptr<detail::EventCallback> callback) noexcept : callback_(std::move(callback)) {}
  // Takes over other's callable; other is empty afterwards.
  Connection(Connection&& other) noexcept = default;
  // Ends the callable held so far and takes over other's.
  Connection& operator=(Connection&& other) noexcept {
    if (this != &other) {
      Disconnect();
      callback_ = std::move(other.callback_);
    }
    return *this;
  }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  ~Connection() { Disconnect(); }

  // The callable is not called again, not even later in a delivery that is
  // running, and what it captured is freed once no delivery runs it.
  void Disconnect() noexcept {
    if (callback_) callback_->EndConnection();
    callback_.reset();
  }
  // True from On() until Disconnect, destruction or a move away. The source
  // going away does not end it: its callable is then simply never called.
  bool Connected() const noexcept { return callback_ && callback_->Connected(); }
  // The same as Connected().
  explicit operator bool() const noexcept { return Connected(); }

 private:
  std::shared_ptr<detail::EventCallback> callback_;
};

// The receivers of one class's events and their delivery (see the overview above).
template <class Receiver>
class EventSource {
 public:
  // Connecting the same receiver twice has no further effect.
  void Connect(const std::shared_ptr<Receiver>& receiver) {
    if (!receiver || IsConnected(receiver.get())) return;
    // Slots of receivers that are gone go first: a new receiver may have
    // been given the address of one of them.
    receivers_.erase(std::remove_if(receivers_.begin(), receivers_.end(), [](const Slot& s) { return !s.Alive(); }),
                     receivers_.end());
    receivers_.push_back(Slot{receiver, receiver.get(), dynamic_cast<const detail::EventCallback*>(receiver.get())});
  }
  // Disconnects a receiver; allowed while it is being called, when it is not
  // called again in that delivery.
  void Disconnect(const Receiver* receiver) {
    receivers_.erase(std::remove_if(receivers_.begin(), receivers_.end(),
                                    [&](const Slot& s) { return s.raw == receiver; }),
                     receivers_.end());
  }
  // The same for a receiver held in a shared_ptr.
  void Disconnect(const std::shared_ptr<Receiver>& receiver) { Disconnect(receiver.get()); }
  // Also drops the callables connected by OnUntilGone.
  void DisconnectAll() { receivers_.clear(); }
  // True for a connected receiver that still exists.
  bool IsConnected(const Receiver* receiver) const {
    return std::any_of(receivers_.begin(), receivers_.end(),
                       [&](const Slot& s) { return s.raw == receiver && s.Alive(); });
  }
  // The number of connected receivers that still exist, callables included.
  std::size_t ReceiverCount() const {
    return static_cast<std::size_t>(
        std::count_if(receivers_.begin(), receivers_.end(), [](const Slot& s) { return s.Alive(); }));
  }

  // Connects callable to event: it is called with the event's arguments for
  // as long as the returned connection is kept.
  template <class... Params, class F>
  requires std::invocable < std::decay_t<F>
  &, Params... > Connection On(void (Receiver::*event)(Params...), F&& callable) {
    auto handler = MakeHandler(event, std::forward<F>(callable));
    Connect(handler);
    return Connection(std::move(handler));
  }

  // Connects callable to event until this source is destroyed (or
  // DisconnectAll is called); the source keeps it.
  template <class... Params, class F>
  requires std::invocable < std::decay_t<F>
  &, Params... > void OnUntilGone(void (Receiver::*event)(Params...), F&& callable) {
    auto handler = MakeHandler(event, std::forward<F>(callable));
    Connect(handler);
    receivers_.back().kept = std::move(handler);
  }

  // Calls (receiver->*event)(args...) on every connected receiver, or the
  // callable of one connected to this event. Arguments are passed as given,
  // so receivers see by-reference arguments change.
  template <class... Params, class... Args>
  void Raise(void (Receiver::*event)(Params...), Args&&... args) {
    std::vector<std::pair<std::shared_ptr<Receiver>, bool>> snapshot;
    snapshot.reserve(receivers_.size());
    for (const Slot& s : receivers_)
      if (auto r = s.weak.lock()) snapshot.emplace_back(std::move(r), s.callback != nullptr);
    for (const auto& [r, isCallable] : snapshot) {
      if (!IsConnected(r.get())) continue;
      if (!isCallable) {
        ((*r).*event)(args...);
      } else if (auto* handler = dynamic_cast<detail::EventHandler<Receiver, Params...>*>(r.get());
                 handler && handler->Handles(event)) {
        handler->Invoke(args...);
      }
    }
  }

 private:
  struct Slot {
    std::weak_ptr<Receiver> weak;
    const Receiver* raw;
    const detail::EventCallback* callback;  // set for a callable; lives as long as weak does
    std::shared_ptr<Receiver> kept{};       // a callable connected until the source is gone
    bool Alive() const noexcept { return !weak.expired() && (!callback || callback->Connected()); }
  };

  template <class... Params, class F>
  static auto MakeHandler(void (Receiver::*event)(Params...), F&& callable) {
    using Handler = detail::CallableHandler<Receiver, std::decay_t<F>, Params...>;
    return std::make_shared<Handler>(event, std::forward<F>(callable));
  }

  std::vector<Slot> receivers_;
};

}  // namespace OrvaForm
