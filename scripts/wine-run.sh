#!/usr/bin/env bash
# Runs a Windows program under Wine, headless, in a Wine prefix of its own:
#   scripts/wine-run.sh WINEPREFIX PROGRAM.exe [ARGS...]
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

if [ ! -e "$WINEPREFIX/.orvaform-ready" ]; then
  mkdir -p "$WINEPREFIX"
  (
    flock 9
    if [ ! -e "$WINEPREFIX/.orvaform-ready" ]; then
      "$wine" wineboot --init >/dev/null 2>&1 || true
      # Crashes report to the program's error stream, not to a dialog.
      "$wine" reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1 || true
      "$wine" reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' /v Auto /t REG_SZ /d 1 /f >/dev/null 2>&1 || true
      "$(dirname "$wine")/wineserver" -w 2>/dev/null || true
      touch "$WINEPREFIX/.orvaform-ready"
    fi
  ) 9>"$WINEPREFIX.lock"
fi
exec "$wine" "$@"
