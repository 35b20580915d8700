#!/bin/bash
# The program's events measured end to end under Wine in the loopback-only sandbox: the real
# TessaroNotifier.exe (no "/LOG") against a router that EventsProbe.exe plays on 127.0.0.1.
#   1. the time from the router's SMS bytes to the popup's window being visible, median of
#      N samples (goal: under 100 ms);
#   2. the program's USER and GDI objects after its first popup and after 1,000 more, each
#      closed by a click on its close button as soon as it shows (6 s each otherwise);
#   3. the same after the first link up/down cycle and after 1,000 more, the program's
#      timer tick posted to it so that it reconnects at once rather than up to 4 s later.
# Under Wine the system does not count these objects (GetGuiResources answers 0): the
# probe counts the program's windows and the entries of its GDI handle table instead.
# Prints a table at the end; exit code 0 when everything was measured and the counts held.
# Builds nothing: needs TessaroNotifier.exe and tools/measure/EventsProbe.exe of the Windows
# build. Uses the benchmarks' Wine prefix (TN_BENCH_PREFIX), so that test runs in the
# build's prefix cannot meet this notifier; the first run creates it (about a minute).
#   scripts/measure-events.sh [--samples N] [--popups N] [--cycles N]   (defaults 20, 1000, 1000)
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/measure-probe.sh
measure_enter_sandbox 1800 "$@"
measure_require TessaroNotifier.exe tools/measure/EventsProbe.exe
measure_run tools/measure/EventsProbe.exe "$PWD/$build/TessaroNotifier.exe" "$@"
