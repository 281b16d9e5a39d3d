/*
 * Builds the text of the library's exceptions. The constructor puts the name of the code in front
 * of the caller's words, and Message takes that same prefix off again, so both must form it alike:
 * code name, colon, space.
 */
#include "OrvaForm/Error.h"

namespace OrvaForm {

// Returns string literals, so the pointer stays valid and nothing needs freeing. A value outside
// the listed codes falls through to "Error".
const char* ErrorCodeName(ErrorCode code) noexcept {
  switch (code) {
    case ErrorCode::InvalidArgument: return "Invalid argument";
    case ErrorCode::Overflow: return "Overflow";
    case ErrorCode::SubscriptOutOfRange: return "Subscript out of range";
    case ErrorCode::DivisionByZero: return "Division by zero";
    case ErrorCode::TypeMismatch: return "Type mismatch";
    case ErrorCode::ObjectRequired: return "Object required";
    case ErrorCode::KeyNotFound: return "Key not found";
    case ErrorCode::DuplicateKey: return "Duplicate key";
    case ErrorCode::FileError: return "File error";
    case ErrorCode::HostFailure: return "Host failure";
    case ErrorCode::ControlFailure: return "Control failure";
    case ErrorCode::ParseError: return "Parse error";
    case ErrorCode::NotSupported: return "Not supported";
  }
  return "Error";
}

Error::Error(ErrorCode code, const std::string& utf8Message)
    : std::runtime_error(std::string(ErrorCodeName(code)) + ": " + utf8Message), code_(code) {}

Error::Error(ErrorCode code, TextView message) : Error(code, ToUtf8(message)) {}

// An error made with KeyNotFound and "abc" holds "Key not found: abc" and gives back "abc".
Text Error::Message() const {
  std::string what = std::runtime_error::what();
  const std::string prefix = std::string(ErrorCodeName(code_)) + ": ";
  if (what.compare(0, prefix.size(), prefix) == 0) what.erase(0, prefix.size());
  return FromUtf8(what);
}

}  // namespace OrvaForm
