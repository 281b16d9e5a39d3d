#pragma once
// The one error type of the library.
//
// An operation that passes a failure on to its caller throws OrvaForm::Error.
// The code tells what went wrong; the message is for people.
//
//   try { v.ToInt16(); }
//   catch (const OrvaForm::Error& e) { e.Code() == ErrorCode::Overflow; }

#include <stdexcept>
#include <string>

#include "OrvaForm/Text.h"

namespace OrvaForm {

// What went wrong; the numbers stay from version to version.
enum class ErrorCode : int {
  InvalidArgument = 5,      // an argument outside what the operation takes
  Overflow = 6,             // a number outside the target type's range
  SubscriptOutOfRange = 9,  // an array index or collection position outside the bounds
  DivisionByZero = 11,
  TypeMismatch = 13,      // a value that cannot be converted to the requested type
  ObjectRequired = 91,    // an object reference that is empty
  KeyNotFound = 35601,    // a collection key that is not there
  DuplicateKey = 457,     // a collection key that is there already
  FileError = 53,         // a file that cannot be read or written
  HostFailure = 1001,     // the host object reported a failing status
  ControlFailure = 1002,  // the controller-communication control failed
  ParseError = 1003,      // outside text that does not follow its format
  NotSupported = 1004,    // an operation this back end does not offer
};

// Short English name of an error code ("Overflow", "Key not found", ...).
const char* ErrorCodeName(ErrorCode code) noexcept;

// The one error type: a code and a text.
class Error : public std::runtime_error {
 public:
  // An error with a UTF-8 text.
  Error(ErrorCode code, const std::string& utf8Message);
  // An error with a text.
  Error(ErrorCode code, TextView message);

  // What went wrong.
  ErrorCode Code() const noexcept { return code_; }
  // The code as a number.
  int Number() const noexcept { return static_cast<int>(code_); }
  // The message without the code's name, as UTF-16.
  Text Message() const;

 private:
  ErrorCode code_;
};

}  // namespace OrvaForm
