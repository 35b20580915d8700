#!/bin/bash
# The refresh under a flood of status messages, end to end under Wine in the loopback-only
# sandbox: the real TessaroNotifier.exe (no "/LOG") against a router that RefreshProbe.exe
# plays on 127.0.0.1, flooding signal messages as fast as the program takes them.
#   1. unchanged state: every message repeats the signal level; messages per second;
#   2. changing state: the level changes with every message (0..5, so the tray image and
#      its tooltip change each time); messages per second, beside the floor measured in
#      the same run: Shell_NotifyIconW(NIM_MODIFY) alone, with the program's tray images
#      in turn, as fast as one process can call it;
#   3. during each flood: the show request WM_APP+2 (as a second start posts it) until the
#      status window is visible, median and maximum of several samples.
# Prints what it measures as it goes and a table at the end; exit code 0 when it could
# measure, non-zero when not. Builds nothing: needs TessaroNotifier.exe and
# tools/measure/RefreshProbe.exe of the Windows build (make win). Uses a Wine prefix of its own
# (TN_BENCH_PREFIX), so that test runs in the build's prefix cannot meet this notifier, and
# sets it up for a display without a window manager (below); the first run creates it
# (about a minute). The run itself takes one to three minutes.
#   scripts/measure-refresh.sh [--seconds S] [--samples K] [--floor-seconds F]
# S: seconds of flood for each rate (default 5); K: show requests for each state (7);
# F: seconds of the floor (3). The options go to RefreshProbe.exe as they are.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/measure-probe.sh
measure_enter_sandbox 600 "$@"
measure_require TessaroNotifier.exe tools/measure/RefreshProbe.exe
measure_without_window_manager
measure_run tools/measure/RefreshProbe.exe "$PWD/$build/TessaroNotifier.exe" "$@"
