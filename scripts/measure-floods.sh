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
# (TN_BENCH_PREFIX), set up for a display without a window manager, as measure-refresh.sh
# does. The run takes a few minutes.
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
build=${TN_BUILD:-build/win}
prefix=${TN_BENCH_PREFIX:-$PWD/$build/bench-wineprefix}

if [ "${TN_SANDBOX:-}" != 1 ]; then
  exec scripts/sandbox.sh --prefix "$prefix" --timeout 3600 -- "$0" "$@"
fi

for f in TessaroNotifier.exe tools/measure/FloodProbe.exe; do
  [ -f "$build/$f" ] || { echo "measure-floods.sh: $build/$f is missing; build $build first" >&2; exit 2; }
done
program=$PWD/$build/TessaroNotifier.exe
if [ $# -gt 0 ] && [ "${1#--}" = "$1" ]; then
  program=$(realpath "$1")
  shift
fi
# No window manager runs on the sandbox's display: this prefix's windows are not handed to
# one (see measure-refresh.sh).
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1 ||
  { echo "measure-floods.sh: cannot set the prefix's window management" >&2; exit 2; }
load() { cut -d' ' -f1-3 /proc/loadavg; }
started=$(date +%s)
echo "measure-floods.sh: $(nproc) cores, load average $(load), $(wine --version); prefix $WINEPREFIX"
if awk -v n="$(nproc)" '{exit !($1 > n)}' /proc/loadavg; then
  echo "measure-floods.sh: the machine is busy (more runnable tasks than cores): the rates can vary by a factor of two"
fi
rc=0
wine "$build/tools/measure/FloodProbe.exe" "$(winepath -w "$program")" "$@" </dev/null || rc=$?
echo "measure-floods.sh: load average $(load) at the end; $(($(date +%s) - started)) s; exit code $rc"
exit $rc
