#pragma once
// The pendant server's rules for what a request may name, kept apart from
// the sockets: which Host it may give, which page file a path reaches, how
// the address's query reads, and what a listen address exposes.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orvaform_pendant {

// A browser sends the name it used to reach the server as Host. A page on
// another name (one of an attacker, rebound to this address) must get
// nothing, so only the names the server printed or stands for are taken.
class HostCheck {
 public:
  enum class Bound { kLoopbackV4, kLoopbackV6, kAnyAddress, kOther };
  // printedHost is the host as the address shows it ("127.0.0.1",
  // "[::1]", "localhost", "10.0.0.5").
  HostCheck(const std::string& printedHost, Bound bound, int port);
  // Whether a request's Host value is this server: the printed host:port;
  // for loopback also localhost and the loopback address of the family
  // listened on; on every address, any address literal (no name can be
  // rebound to it). Names compare without regard to case.
  bool Allows(std::string_view host) const;
  // The accepted names, for the message that refuses another.
  std::string Expected() const;

 private:
  std::set<std::string> hosts_;
  bool anyLiteral_ = false;
  int port_;
};

// Percent-decodes an address part; '+' stays itself unless plusIsSpace.
// nullopt for a broken escape.
std::optional<std::string> DecodePercent(std::string_view text, bool plusIsSpace);
// The query's name=value pairs, decoded; nullopt when one is broken.
std::optional<std::vector<std::pair<std::string, std::string>>> ParseQuery(std::string_view query);

// The file a (decoded) page path names below root: "/" is index.html. nullopt
// for a path that leaves root, names no regular file, or holds a NUL, a
// backslash or a ".." part.
std::optional<std::filesystem::path> WebFile(const std::filesystem::path& root, std::string_view path);
// The content type of a page file by its extension.
std::string ContentTypeFor(const std::filesystem::path& file);

// What the server tells the user before listening on an address other than
// loopback: the programs, the virtual cell and the token-protected API reach
// every machine that reaches the address. Empty for loopback.
std::string ListenWarning(const std::string& listen, bool loopback, const std::filesystem::path& programs);

}  // namespace orvaform_pendant
