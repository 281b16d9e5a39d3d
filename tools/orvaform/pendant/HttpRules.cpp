#include "HttpRules.h"

#include <boost/asio/ip/address.hpp>

#include <algorithm>
#include <cctype>
#include <system_error>

namespace orvaform_pendant {

namespace fs = std::filesystem;

namespace {

std::string Lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

// A Host value split into its host ("[::1]" keeps its brackets) and port;
// nullopt when it is neither host nor host:port. No port is port 80.
std::optional<std::pair<std::string, int>> SplitHost(std::string_view value) {
  std::string_view host = value;
  std::string_view port;
  if (!value.empty() && value.front() == '[') {
    const auto close = value.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    host = value.substr(0, close + 1);
    const auto rest = value.substr(close + 1);
    if (!rest.empty()) {
      if (rest.front() != ':') return std::nullopt;
      port = rest.substr(1);
    }
  } else if (const auto colon = value.find(':'); colon != std::string_view::npos) {
    host = value.substr(0, colon);
    port = value.substr(colon + 1);
    if (port.find(':') != std::string_view::npos) return std::nullopt;
  }
  if (host.empty()) return std::nullopt;
  int number = 80;
  if (!port.empty() || value.find(':', host.size()) != std::string_view::npos) {
    if (port.empty() || port.size() > 5 ||
        !std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      return std::nullopt;
    }
    number = std::stoi(std::string(port));
  }
  return std::make_pair(Lower(host), number);
}

bool IsAddressLiteral(const std::string& host) {
  boost::system::error_code ec;
  const bool bracketed = host.size() > 2 && host.front() == '[' && host.back() == ']';
  const auto address = boost::asio::ip::make_address(bracketed ? host.substr(1, host.size() - 2) : host, ec);
  return !ec && address.is_v6() == bracketed;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

HostCheck::HostCheck(const std::string& printedHost, Bound bound, int port) : port_(port) {
  hosts_.insert(Lower(printedHost));
  if (bound == Bound::kLoopbackV4 || bound == Bound::kAnyAddress) hosts_.insert("127.0.0.1");
  if (bound == Bound::kLoopbackV6) hosts_.insert("[::1]");
  if (bound != Bound::kOther) hosts_.insert("localhost");
  anyLiteral_ = bound == Bound::kAnyAddress;
}

bool HostCheck::Allows(std::string_view host) const {
  const auto split = SplitHost(host);
  if (!split || split->second != port_) return false;
  return hosts_.count(split->first) > 0 || (anyLiteral_ && IsAddressLiteral(split->first));
}

std::string HostCheck::Expected() const {
  std::string out;
  for (const auto& h : hosts_) out += (out.empty() ? "" : ", ") + h + ":" + std::to_string(port_);
  if (anyLiteral_) out += ", or an address of this machine with port " + std::to_string(port_);
  return out;
}

std::optional<std::string> DecodePercent(std::string_view text, bool plusIsSpace) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '%') {
      if (i + 2 >= text.size()) return std::nullopt;
      const int high = HexDigit(text[i + 1]);
      const int low = HexDigit(text[i + 2]);
      if (high < 0 || low < 0) return std::nullopt;
      out += static_cast<char>(high * 16 + low);
      i += 2;
    } else {
      out += plusIsSpace && c == '+' ? ' ' : c;
    }
  }
  return out;
}

std::optional<std::vector<std::pair<std::string, std::string>>> ParseQuery(std::string_view query) {
  std::vector<std::pair<std::string, std::string>> pairs;
  while (!query.empty()) {
    const auto amp = query.find('&');
    const auto part = query.substr(0, amp);
    query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
    if (part.empty()) continue;
    const auto equals = part.find('=');
    auto name = DecodePercent(part.substr(0, equals), true);
    auto value = DecodePercent(equals == std::string_view::npos ? std::string_view() : part.substr(equals + 1), true);
    if (!name || !value) return std::nullopt;
    pairs.emplace_back(std::move(*name), std::move(*value));
  }
  return pairs;
}

std::optional<fs::path> WebFile(const fs::path& root, std::string_view path) {
  if (path.empty() || path.front() != '/') return std::nullopt;
  if (path.find('\0') != std::string_view::npos || path.find('\\') != std::string_view::npos) return std::nullopt;
  std::string relative(path.substr(1));
  if (relative.empty() || relative.back() == '/') relative += "index.html";
  const fs::path rel(relative);
  for (const auto& part : rel) {
    if (part == ".." || part == ".") return std::nullopt;
  }
  std::error_code ec;
  const fs::path base = fs::canonical(root, ec);
  if (ec) return std::nullopt;
  const fs::path file = fs::canonical(base / rel, ec);
  if (ec || !fs::is_regular_file(file, ec)) return std::nullopt;
  const auto [end, _] = std::mismatch(base.begin(), base.end(), file.begin(), file.end());
  if (end != base.end()) return std::nullopt;
  return file;
}

std::string ContentTypeFor(const fs::path& file) {
  const std::string ext = Lower(file.extension().string());
  if (ext == ".html") return "text/html; charset=utf-8";
  if (ext == ".js" || ext == ".mjs") return "text/javascript; charset=utf-8";
  if (ext == ".css") return "text/css; charset=utf-8";
  if (ext == ".json") return "application/json; charset=utf-8";
  if (ext == ".svg") return "image/svg+xml";
  if (ext == ".png") return "image/png";
  if (ext == ".ico") return "image/x-icon";
  if (ext == ".txt") return "text/plain; charset=utf-8";
  return "application/octet-stream";
}

std::string ListenWarning(const std::string& listen, bool loopback, const fs::path& programs) {
  if (loopback) return {};
  return "pendant: warning: listening on " + listen +
         " exposes the pendant to every machine that can reach this address: the programs in " + programs.string() +
         " (read and written), the virtual cell (its robot, keys and messages) and the API that only the token "
         "protects; listen on 127.0.0.1 unless other machines must reach it";
}

}  // namespace orvaform_pendant
