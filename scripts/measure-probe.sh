#!/bin/bash
# What the measurements that run one probe against the real program under Wine share
# (measure-events.sh, measure-floods.sh, measure-refresh.sh): the benchmarks' own Wine prefix
# (TN_BENCH_PREFIX), so that test runs in the build's prefix cannot meet this notifier, the
# loopback-only sandbox, and the run itself beside the machine's load. Sourced, not run:
#   . scripts/measure-probe.sh
#   measure_enter_sandbox TIMEOUT "$@"        outside the sandbox: runs the script again inside
#   measure_require FILE...                   of the Windows build; exit 2 when one is missing
#   measure_without_window_manager            for probes that time the showing of windows
#   measure_run PROBE PROGRAM [OPTION...]     runs the probe; exits with its exit code
me=$(basename "$0")
build=${TN_BUILD:-build/win}

measure_enter_sandbox() {
  local timeout=$1; shift
  if [ "${TN_SANDBOX:-}" != 1 ]; then
    exec scripts/sandbox.sh --prefix "${TN_BENCH_PREFIX:-$PWD/$build/bench-wineprefix}" --timeout "$timeout" -- "$0" "$@"
  fi
}

measure_require() {
  local f
  for f in "$@"; do
    [ -f "$build/$f" ] || { echo "$me: $build/$f is missing; build $build first" >&2; exit 2; }
  done
}

# No window manager runs on the sandbox's display, and Wine waits up to 2 s in the program's
# thread for one to take each hide and show of a window it hands to the manager (an
# activated one, as the status window is): time that no Windows desktop spends. This
# prefix's windows are not handed to a manager.
measure_without_window_manager() {
  wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1 ||
    { echo "$me: cannot set the prefix's window management" >&2; exit 2; }
}

measure_load() { cut -d' ' -f1-3 /proc/loadavg; }

measure_run() {
  local probe=$1 program=$2; shift 2
  local started rc=0
  started=$(date +%s)
  # The machine is shared: the load says how far the figures can be trusted.
  echo "$me: $(nproc) cores, load average $(measure_load), $(wine --version); prefix $WINEPREFIX"
  if awk -v n="$(nproc)" '{exit !($1 > n)}' /proc/loadavg; then
    echo "$me: the machine is busy (more runnable tasks than cores): the rates can vary by a factor of two"
  fi
  wine "$build/$probe" "$(winepath -w "$program")" "$@" </dev/null || rc=$?
  echo "$me: load average $(measure_load) at the end; $(($(date +%s) - started)) s; exit code $rc"
  exit $rc
}
