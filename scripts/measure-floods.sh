#!/bin/bash
# Floods of router events, end to end under Wine in the loopback-only sandbox: the real
# TessaroNotifier.exe (no "/LOG") against a router that FloodProbe.exe plays on 127.0.0.1.
#   1. a burst of each kind (unchanged signal, distinct SMS, distinct missed calls, error
#      reports, incoming calls): messages per second, and the longest time the window took
#      to answer a message meanwhile;
#   2. 100,000 distinct SMS and then 100,000 error reports in floods of 10,000: the
#      program's memory after each flood beside its idle figure, and the time per message.
# Prints what it measures as it goes and two tables at the end; exit code 0 when it could
# measure, non-zero when not. Builds nothing: needs TessaroNotifier.exe and
# tools/measure/FloodProbe.exe of the Windows build (make win). Uses a Wine prefix of its own
# (TN_BENCH_PREFIX), set up for a display without a window manager (scripts/measure-probe.sh). The run takes a few minutes.
#   scripts/measure-floods.sh [PROGRAM] [--burst N] [--rounds K] [--total N] [--step N]
# PROGRAM: another build of the program (a Windows path is made of a Linux one); the
# options go to FloodProbe.exe as they are (defaults 5000, 3, 100000, 10000).
#   scripts/measure-floods.sh --native [--total N] [--step N]
# the same SMS and error reports through the portable code, natively (build/native's
# flood_cost: the link's receive path and the receivers' decisions, no windows), with the
# heap in use instead of the process's memory. Needs make native; no Wine, no sandbox.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "${1:-}" = --native ]; then
  shift
  native=${TN_NATIVE_BUILD:-build/native}/tools/measure/flood_cost
  [ -x "$native" ] || { echo "measure-floods.sh: $native is missing; make native first" >&2; exit 2; }
  exec "$native" "$@"
fi
. scripts/measure-probe.sh
measure_enter_sandbox 3600 "$@"
measure_require TessaroNotifier.exe tools/measure/FloodProbe.exe
program=$PWD/$build/TessaroNotifier.exe
if [ $# -gt 0 ] && [ "${1#--}" = "$1" ]; then
  program=$(realpath "$1")
  shift
fi
measure_without_window_manager
measure_run tools/measure/FloodProbe.exe "$program" "$@"
