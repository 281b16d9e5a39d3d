#pragma once
// The declarations the crash test's writer inserts, one more each time.
#include <cstddef>
#include <string>

namespace OrvaForm::testing {

inline constexpr char kCrashDeclarationMark[] = "DECL E6POS CRASH";

inline std::string CrashDeclaration(std::size_t n) {
  return kCrashDeclarationMark + std::to_string(n) + "={X " + std::to_string(n) + ",Y 0,Z 0,A 0,B 0,C 0}";
}

inline std::size_t CountCrashDeclarations(const std::string& bytes) {
  std::size_t count = 0;
  for (auto at = bytes.find(kCrashDeclarationMark); at != std::string::npos;
       at = bytes.find(kCrashDeclarationMark, at + 1))
    ++count;
  return count;
}

}  // namespace OrvaForm::testing
