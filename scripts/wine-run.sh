#!/usr/bin/env bash
# Runs a Windows program under Wine, headless, in a Wine prefix of its own:
#   scripts/wine-run.sh WINEPREFIX PROGRAM.exe [ARGS...]
#   scripts/wine-run.sh WINEPREFIX      only makes the prefix ready
# The build uses it as the emulator of cross-built programs, so CTest runs
# the Windows tests with it. The prefix is made on first use, once, also
# when several programs start at the same time.
set -euo pipefail
export WINEPREFIX=$(realpath -m "$1")
shift
export WINEDEBUG=-all
export WINEARCH=win64
# No desktop: no window, no prompt to install the .NET or HTML runtimes,
# and a crash ends the program instead of opening the debugger.
unset DISPLAY WAYLAND_DISPLAY
export WINEDLLOVERRIDES="mscoree,mshtml="
wine=${ORVAFORM_WINE:-$(command -v wine64 || echo /usr/lib/wine/wine64)}
wineserver=$(dirname "$(realpath "$wine")")/wineserver

# One server for the prefix that stays a minute after its last program ends.
# By default it ends three seconds after that, and a program that starts
# while it is going down fails at once ("wine client error: recvmsg:
# Connection reset by peer"): with tests starting one after another that hits
# whichever test starts at that moment. When a server runs already this does
# nothing. A new server's first program also starts its service processes,
# which live as long as the server and keep that program's output open: that
# first program is a silent one, so no caller waits a minute for its output.
mkdir -p "$WINEPREFIX"
if "$wineserver" --persistent=60 </dev/null >/dev/null 2>&1 && [ -e "$WINEPREFIX/.orvaform-ready" ]; then
  "$wine" cmd /c exit 0 </dev/null >/dev/null 2>&1 || true
fi

if [ ! -e "$WINEPREFIX/.orvaform-ready" ]; then
  (
    flock 9
    if [ ! -e "$WINEPREFIX/.orvaform-ready" ]; then
      "$wine" wineboot --init </dev/null >/dev/null 2>&1 || true
      # Crashes report to the program's error stream, not to a dialog.
      "$wine" reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1 || true
      "$wine" reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' /v Auto /t REG_SZ /d 1 /f >/dev/null 2>&1 || true
      touch "$WINEPREFIX/.orvaform-ready"
    fi
  ) 9>"$WINEPREFIX.lock"
fi
(($#)) || exit 0
exec "$wine" "$@"
