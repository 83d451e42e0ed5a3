#!/usr/bin/env bash
# Prints how long the program takes from its start to a visible main window, under a private X
# server, over a few runs. Usage: bench/startup_time.sh [path/to/qinglan] [runs]
set -u
binary=${1:-build-release/app/qinglan}
runs=${2:-5}
work=$(mktemp -d)
display=":$((100 + RANDOM % 800))"
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null; rm -rf "$work"' EXIT
export DISPLAY=$display QT_QPA_PLATFORM=xcb
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
cp "$binary" "$work/qinglan-bench"
for run in $(seq "$runs"); do
  start=$(date +%s%N)
  "$work/qinglan-bench" >/dev/null 2>&1 &
  pid=$!
  until xdotool search --onlyvisible --pid "$pid" >/dev/null 2>&1; do sleep 0.005; done
  end=$(date +%s%N)
  echo "run $run: window after $(( (end - start) / 1000000 )) ms"
  kill "$pid"; wait "$pid" 2>/dev/null
done
