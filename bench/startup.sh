#!/usr/bin/env bash
# Start-up as a user waits for it: from the exec of the program to its first drawn frame (the
# title bar and the session's panes), set against the smallest program built the same way (a
# widgets application object, as the program makes, with one Qt Quick window of one text), started
# and drawn the same way, on the same display.
#   bench/startup.sh [RUNS] [LOG]     RUNS (default 7) of each, interleaved; LOG defaults to the sample
# Both run under one session bus that the script starts, as a desktop runs one: without a bus,
# each program's accessibility bridge tries to start one and waits for that to fail.
# PELLARIS_STARTUP_SESSION_BUS=0 runs both without a bus.
# PELLARIS_STARTUP_PROGRAM names another program binary to time (a kept copy of an older build, in
# build/bin so that the files it reads beside itself are found).
# Every run gets a fresh home, settings and private runtime folder; the QML disk cache is shared by
# all runs and warmed by one run of each first, so both start from the same cache state. A frame is
# the render loop's "frame rendered" line; the loop's first line, for a window not yet exposed,
# draws nothing and is passed over.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${PELLARIS_BUILD_DIR:-$root/build}
runs=${1:-7}
log=${2:-$build/sample/race.klo}
program=${PELLARIS_STARTUP_PROGRAM:-$build/bin/pellaris}
reference=$build/bin/bench/pellaris-minimal-window
for binary in "$program" "$reference"; do
  [ -x "$binary" ] || { echo "startup: $binary is missing; build the project first" >&2; exit 1; }
done
if [ ! -f "$log" ]; then
  mkdir -p "$(dirname "$log")"
  "$build/bin/pellaris-logsynth" --race "$log" >/dev/null
fi

work=$(mktemp -d)
xvfb="" bus=""
trap 'kill $xvfb $bus 2>/dev/null || true; rm -rf "$work"' EXIT
# The bus's address, or none: the caller's own bus is not passed on either way.
bus_env=(-u DBUS_SESSION_BUS_ADDRESS)
if [ "${PELLARIS_STARTUP_SESSION_BUS:-1}" != 0 ]; then
  command -v dbus-daemon >/dev/null || {
    echo "startup: dbus-daemon is missing (Debian's dbus package); PELLARIS_STARTUP_SESSION_BUS=0 runs without a bus" >&2
    exit 1
  }
  dbus-daemon --session --fork --print-address=1 --print-pid=1 >"$work/bus" 2>"$work/bus.err" || {
    echo "startup: the session bus did not start:" >&2
    cat "$work/bus.err" >&2
    exit 1
  }
  bus=$(grep -E '^[0-9]+$' "$work/bus")
  bus_env=("DBUS_SESSION_BUS_ADDRESS=$(grep -v -E '^[0-9]+$' "$work/bus")")
fi
# -noreset: the display has no client between runs, and a server that resets when its last client
# leaves closes the connections that arrive meanwhile; a run started just after the last one
# ended would then fail in its platform plugin (Qt aborts) instead of drawing.
for n in $(seq 200 260); do
  [ -e "/tmp/.X11-unix/X$n" ] && continue
  Xvfb ":$n" -noreset -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb=$!
  sleep 1
  kill -0 "$xvfb" 2>/dev/null && break
done

seconds_of_day() { awk -F: '{ printf "%.6f\n", $1 * 3600 + $2 * 60 + $3 }' <<<"$1"; }

# One start of "$@": prints the seconds from its exec to its first drawn frame.
one_start() {
  local home out t0 frame
  home=$(mktemp -d "$work/home.XXXX")
  mkdir -p "$home/run" && chmod 700 "$home/run"
  out=$home/stderr
  t0=$(TZ=UTC date +%H:%M:%S.%N)
  env "${bus_env[@]}" DISPLAY=":$n" TZ=UTC HOME="$home" XDG_RUNTIME_DIR="$home/run" XDG_CONFIG_HOME="$home/config" \
    XDG_DATA_HOME="$home/data" XDG_CACHE_HOME="$work/cache" LC_ALL=C.UTF-8 \
    QT_LOGGING_RULES="qt.scenegraph.time.renderloop.debug=true" \
    QT_MESSAGE_PATTERN="%{time hh:mm:ss.zzz} %{category}: %{message}" "$@" >"$out" 2>&1 &
  local pid=$! waited=0
  while :; do
    frame=$(grep -E 'frame rendered in' "$out" | grep -v 'in 0ms, sync=0, render=0, swap=0' | head -n1 || true)
    [ -n "$frame" ] && break
    if ! kill -0 "$pid" 2>/dev/null; then
      # Ended before drawing: say how, with what it printed, rather than wait out the limit.
      local status=0
      wait "$pid" 2>/dev/null || status=$?
      echo "startup: $1 ended with status $status before its first frame; it printed:" >&2
      tail -n 20 "$out" >&2
      return 1
    fi
    sleep 0.05
    waited=$((waited + 1))
    [ "$waited" -lt 600 ] || { kill "$pid"; echo "startup: no frame from $1 in 30 s" >&2; return 1; }
  done
  kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null || true
  local a b
  a=$(seconds_of_day "$t0")
  b=$(seconds_of_day "${frame%% *}")
  awk -v a="$a" -v b="$b" 'BEGIN { d = b - a; if (d < 0) d += 86400; printf "%.3f\n", d }'
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

one_start "$program" "$log" >/dev/null
one_start "$reference" >/dev/null
: >"$work/program" ; : >"$work/reference"
for i in $(seq 1 "$runs"); do
  if [ $((i % 2)) -eq 1 ]; then
    one_start "$program" "$log" >>"$work/program"; one_start "$reference" >>"$work/reference"
  else
    one_start "$reference" >>"$work/reference"; one_start "$program" "$log" >>"$work/program"
  fi
done
p=$(median <"$work/program")
r=$(median <"$work/reference")
echo "start-up to the first frame, median of $runs, $([ -n "$bus" ] && echo with || echo without) a session bus: program $p s ($(paste -sd' ' "$work/program")), minimal window $r s ($(paste -sd' ' "$work/reference"))"
awk -v p="$p" -v r="$r" 'BEGIN { printf "ratio %.2f (goal 2 or less)\n", p / r }'
