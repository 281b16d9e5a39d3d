/*
 * Keeps the pendant's requests in one constant table and answers lookups in it by linear search.
 * The server first strips the version from an address with UnversionedApiPath, then asks
 * FindRoute, and asks KnownPath when no route fits, to tell a wrong method from an unknown path.
 */
#include "PendantRoutes.h"

#include <algorithm>

namespace orvaform_pendant {

namespace {

using S = PendantSession;
using R = const Json&;

// clang-format off
constexpr ApiRoute kRoutes[] = {
    {"GET",  "/api/state",          false, [](S& s, R) { return s.State(); }},
    {"GET",  "/api/program",        false, [](S& s, R r) { return s.Program(TextMember(r, "name")); }},
    {"POST", "/api/form/open",      true,  [](S& s, R r) { return s.OpenForm(r); }},
    {"POST", "/api/form/insert",    true,  [](S& s, R r) { return s.InsertForm(r); }},
    {"POST", "/api/form/set",       true,  [](S& s, R r) { return s.SetValue(r); }},
    {"POST", "/api/form/accept",    true,  [](S& s, R r) { return s.Accept(r); }},
    {"POST", "/api/form/cancel",    true,  [](S& s, R r) { return s.Cancel(r); }},
    {"POST", "/api/form/usermode",  true,  [](S& s, R r) { return s.SetUserMode(r); }},
    {"POST", "/api/messages/ack",   true,  [](S& s, R r) { return s.Acknowledge(r); }},
    {"POST", "/api/dialogs/answer", true,  [](S& s, R r) { return s.AnswerDialog(r); }},
    {"POST", "/api/keys/press",     true,  [](S& s, R r) { return s.PressKey(r); }},
    {"POST", "/api/robot/jog",      true,  [](S& s, R r) { return s.Jog(r); }},
    {"POST", "/api/robot/touchup",  true,  [](S& s, R r) { return s.TouchUp(r); }},
    {"POST", "/api/watch",          true,  [](S& s, R r) { return s.Watch(r); }},
    {"POST", "/api/watch/remove",   true,  [](S& s, R r) { return s.Unwatch(r); }},
};
// clang-format on

}  // namespace

std::span<const ApiRoute> ApiRoutes() { return kRoutes; }

// The pointer leads into the static table and so stays valid for the whole run; the server holds
// on to the route while a body is still arriving.
const ApiRoute* FindRoute(std::string_view method, std::string_view path) {
  const auto* found = std::find_if(std::begin(kRoutes), std::end(kRoutes),
                                   [&](const ApiRoute& r) { return r.method == method && r.path == path; });
  return found == std::end(kRoutes) ? nullptr : found;
}

// POST on /api/state finds no route, but the path is known, so the server can answer 405 and not
// 404.
bool KnownPath(std::string_view path) {
  return path == kEventsPath ||
         std::any_of(std::begin(kRoutes), std::end(kRoutes), [&](const ApiRoute& r) { return r.path == path; });
}

// /api/v1/state becomes /api/state. The prefix includes its last slash, so /api/v1 alone stays as
// it is, and one version at most is removed.
std::string UnversionedApiPath(const std::string& path) {
  constexpr std::string_view versioned = "/api/v1/";
  if (path.compare(0, versioned.size(), versioned) != 0) return path;
  return "/api/" + path.substr(versioned.size());
}

}  // namespace orvaform_pendant
