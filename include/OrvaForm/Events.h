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

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

namespace OrvaForm {

template <class Receiver>
class EventSource {
 public:
  // Connecting the same receiver twice has no further effect.
  void Connect(const std::shared_ptr<Receiver>& receiver) {
    if (!receiver || IsConnected(receiver.get())) return;
    // Slots of receivers that are gone go first: a new receiver may have
    // been given the address of one of them.
    receivers_.erase(std::remove_if(receivers_.begin(), receivers_.end(), [](const Slot& s) { return s.weak.expired(); }),
                     receivers_.end());
    receivers_.push_back(Slot{receiver, receiver.get()});
  }
  void Disconnect(const Receiver* receiver) {
    receivers_.erase(std::remove_if(receivers_.begin(), receivers_.end(),
                                    [&](const Slot& s) { return s.raw == receiver; }),
                     receivers_.end());
  }
  void Disconnect(const std::shared_ptr<Receiver>& receiver) { Disconnect(receiver.get()); }
  void DisconnectAll() { receivers_.clear(); }
  // True for a connected receiver that still exists.
  bool IsConnected(const Receiver* receiver) const {
    return std::any_of(receivers_.begin(), receivers_.end(),
                       [&](const Slot& s) { return s.raw == receiver && !s.weak.expired(); });
  }
  // The number of connected receivers that still exist.
  std::size_t ReceiverCount() const {
    return static_cast<std::size_t>(
        std::count_if(receivers_.begin(), receivers_.end(), [](const Slot& s) { return !s.weak.expired(); }));
  }

  // Calls (receiver->*event)(args...) on every connected receiver. Arguments
  // are passed as given, so receivers see by-reference arguments change.
  template <class... Params, class... Args>
  void Raise(void (Receiver::*event)(Params...), Args&&... args) {
    std::vector<std::shared_ptr<Receiver>> snapshot;
    snapshot.reserve(receivers_.size());
    for (const Slot& s : receivers_)
      if (auto r = s.weak.lock()) snapshot.push_back(std::move(r));
    for (const auto& r : snapshot) {
      if (!IsConnected(r.get())) continue;
      ((*r).*event)(args...);
    }
  }

 private:
  struct Slot {
    std::weak_ptr<Receiver> weak;
    const Receiver* raw;
  };
  std::vector<Slot> receivers_;
};

}  // namespace OrvaForm
