// One API request to the pendant's server over loopback, answered while
// open event streams and idle clients hold connections (argument: streams,
// idle clients), beside the same request on a quiet server. The server's
// goal: every request answered within 100 ms however many pages are open.

#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "pendant/PendantServer.h"

namespace orvaform_pendant {
namespace {

namespace fs = std::filesystem;

int Connect(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

bool SendAll(int fd, const std::string& bytes) {
  return ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
}

// Reads one answer of a keep-alive connection: its header and as many body
// bytes as Content-Length gives.
bool ReadAnswer(int fd, std::string& buffer) {
  buffer.clear();
  char chunk[16384];
  std::size_t need = std::string::npos;
  while (need == std::string::npos || buffer.size() < need) {
    const auto n = ::recv(fd, chunk, sizeof chunk, 0);
    if (n <= 0) return false;
    buffer.append(chunk, static_cast<std::size_t>(n));
    const auto end = buffer.find("\r\n\r\n");
    if (need == std::string::npos && end != std::string::npos) {
      const auto at = buffer.find("Content-Length: ");
      if (at == std::string::npos || at > end) return false;
      need = end + 4 + std::stoul(buffer.substr(at + 16));
    }
  }
  return buffer.rfind("HTTP/1.1 200", 0) == 0;
}

void BM_PendantRequestWhilePagesAreOpen(benchmark::State& state) {
  PendantOptions options;
  options.programs = fs::path(ORVAFORM_BENCH_SOURCE_DIR) / "examples/programs";
  options.packages = fs::path(ORVAFORM_BENCH_SOURCE_DIR) / "examples/packages";
  PendantServer server(options, "127.0.0.1", 0, DefaultWebDirectory());
  server.Start();
  const std::string host = "127.0.0.1:" + std::to_string(server.Port());
  std::vector<int> held;
  for (int i = 0; i < state.range(0); ++i) {
    held.push_back(Connect(server.Port()));
    SendAll(held.back(), "GET /api/events?token=" + server.Token() + " HTTP/1.1\r\nHost: " + host + "\r\n\r\n");
  }
  for (int i = 0; i < state.range(1); ++i) {
    held.push_back(Connect(server.Port()));
    SendAll(held.back(), "GET /api/state HTTP/1.1\r\nHo");
  }
  const int fd = Connect(server.Port());
  const std::string request = "GET /api/state HTTP/1.1\r\nHost: " + host + "\r\nX-Pendant-Token: " + server.Token() +
                              "\r\n\r\n";
  std::string answer;
  for (auto _ : state) {
    if (!SendAll(fd, request) || !ReadAnswer(fd, answer)) {
      state.SkipWithError("the request was not answered");
      break;
    }
  }
  ::close(fd);
  for (int h : held) ::close(h);
}
BENCHMARK(BM_PendantRequestWhilePagesAreOpen)
    ->Args({0, 0})
    ->Args({100, 50})
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

}  // namespace
}  // namespace orvaform_pendant
