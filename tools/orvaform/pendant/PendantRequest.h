#pragma once
// What every part of the pendant's session shares with the HTTP layer: the
// options a session starts with, the events it answers, the refusal it
// throws and the readers of a request's members.
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace orvaform_pendant {

using Json = nlohmann::json;

class RequestError : public std::runtime_error {
 public:
  RequestError(int status, const std::string& message) : std::runtime_error(message), status_(status) {}
  int Status() const { return status_; }

 private:
  int status_;
};

struct PendantOptions {
  std::filesystem::path programs;                   // the program directory
  std::filesystem::path packages;                   // "" for none
  bool inPlace = false;                             // work on programs itself, not on a copy
  int userLevel = 10;                               // the operator's user level
  std::int16_t userMode = 100;                      // the operator's user mode for forms
  std::vector<std::filesystem::path> morePackages;  // further packages folders, searched after packages
  std::function<void(const std::string&)> log;      // the packages' reports, one a line
  std::filesystem::path record;                     // a session file to record into; "" for none
};

// One server-sent event: its name and its data.
struct PendantEvent {
  std::string name;
  Json data;
};

// The text of a JSON member; throws RequestError(400) when it is missing,
// no text, or no valid UTF-8.
std::string TextMember(const Json& request, const char* name);
// A whole-number member; throws RequestError(400) as TextMember.
std::int64_t NumberMember(const Json& request, const char* name);

}  // namespace orvaform_pendant
