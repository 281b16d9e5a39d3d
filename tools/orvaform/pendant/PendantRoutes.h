#pragma once
// The pendant's API requests: one table of method, path, whether the body
// must be a JSON object, and the session call that answers. The server
// looks requests up here and nowhere else, so a new request is one line in
// PendantRoutes.cpp. The event stream (/api/events) is not in the table:
// it is no call but an open answer the server keeps writing to.
#include <span>
#include <string>
#include <string_view>

#include "PendantSession.h"

namespace orvaform_pendant {

struct ApiRoute {
  std::string_view method;  // "GET" or "POST"
  std::string_view path;    // the whole path, "/api/..."
  bool needsBody;           // the body must be a JSON object
  // Runs on the session's thread. The request holds the body's members
  // and, where the body has none of that name, the address's query.
  Json (*call)(PendantSession& session, const Json& request);
};

std::span<const ApiRoute> ApiRoutes();

// The route for a method and path; nullptr when none has both.
const ApiRoute* FindRoute(std::string_view method, std::string_view path);
// Whether any route, or the event stream, serves the path with some method.
bool KnownPath(std::string_view path);

inline constexpr std::string_view kEventsPath = "/api/events";

// Every request is served under the stable prefix /api/v1/ and, for pages
// and scripts of before it, under /api/: the table holds the latter, and
// this maps "/api/v1/x" to "/api/x" (any other path stays as it is).
std::string UnversionedApiPath(const std::string& path);

}  // namespace orvaform_pendant
