#pragma once
// The check both header-order tests run: a client's call spelled
// GetProfileString compiles and answers, whether or not <windows.h> made that
// name a macro before or after the library's header. Included after the
// headers under test, in an anonymous namespace of each test file.

#include <gtest/gtest.h>

#include "OrvaForm/CApiRegModul.h"

namespace OrvaForm {
namespace {

inline void ExpectProfileCallsCompileAndAnswer() {
  Text buffer;
  const auto count = SharedApiRegModul()->GetProfileString(u"Section", u"Key", u"fallback", buffer, 32,
                                                           u"no-such-directory\\no-such-file.ini");
  EXPECT_EQ(count, 8);
  EXPECT_EQ(buffer.substr(0, 8), u"fallback");
}

}  // namespace
}  // namespace OrvaForm
