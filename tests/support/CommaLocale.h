#pragma once
// Switches the C library to a locale that writes and reads "," as decimal
// point, as a host application may do (setlocale(LC_ALL, "")), for tests
// that number texts stay independent of it.
//
//   CommaLocale locale;
//   if (!locale.Active()) GTEST_SKIP() << locale.Reason();
//   ... the C library now prints 1.5 as "1,5" ...
//
// When no such locale is installed, one is compiled from the system's locale
// sources into a temporary directory (named to the C library by LOCPATH).
// The destructor goes back to the "C" locale.

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

#include "support/Portable.h"

class CommaLocale {
 public:
  CommaLocale() {
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "fr_FR.UTF-8", "fr_FR.utf8"})
      if (TryName(name)) return;
#if defined(_WIN32)
    // The Windows C library names its locales after language and country.
    for (const char* name : {"German_Germany.1252", "German", "de-DE"})
      if (TryName(name)) return;
    reason_ = "no locale with a decimal comma can be set on this machine";
#else
    // A locale compiled by an earlier run is taken again; a new one is built
    // apart and then moved in place, so that parallel runs do not collide.
    const std::string dir = testing::TempDir() + "orvaform-locales";
    if (TryLocPath(dir)) return;
    const std::string own = dir + "-" + std::to_string(getpid());
    const std::string command = "mkdir -p '" + own + "' && localedef -i de_DE -f UTF-8 '" + own +
                                "/de_DE.UTF-8' >/dev/null 2>&1";
    if (std::system(command.c_str()) == 0) {
      if (std::rename(own.c_str(), dir.c_str()) == 0 ? TryLocPath(dir) : TryLocPath(own)) return;
    }
    reason_ = "no locale with a decimal comma can be set on this machine";
#endif
  }
  ~CommaLocale() { std::setlocale(LC_ALL, "C"); }
  CommaLocale(const CommaLocale&) = delete;
  CommaLocale& operator=(const CommaLocale&) = delete;

  bool Active() const { return active_; }
  const std::string& Reason() const { return reason_; }

 private:
  bool TryLocPath(const std::string& dir) {
    OrvaForm::testing::SetSetting("LOCPATH", dir);
    if (TryName("de_DE.UTF-8")) return true;
    OrvaForm::testing::SetSetting("LOCPATH", std::nullopt);
    return false;
  }
  bool TryName(const char* name) {
    if (!std::setlocale(LC_ALL, name)) return false;
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.1f", 1.5);
    active_ = std::string(probe) == "1,5";
    if (!active_) std::setlocale(LC_ALL, "C");
    return active_;
  }

  bool active_ = false;
  std::string reason_;
};
