#!/usr/bin/env bash
# Starts real copies of the program under a private X server and checks the single-instance rule:
# a second copy shows the notice, whose button ends it with exit code 0 while the first keeps
# running; a name that differs only in ASCII case is a copy; another file name is not.
set -u
binary=$1
work=$(mktemp -d)
display=":$((100 + RANDOM % 800))"
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  [ -n "${xvfb:-}" ] && kill "$xvfb" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }

Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
export DISPLAY=$display
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
xdpyinfo >/dev/null 2>&1 || fail "no X server"

# Waits for a visible window of the process and prints "id width height".
window_of() {
  local pid=$1
  for _ in $(seq 100); do
    for id in $(xdotool search --onlyvisible --pid "$pid" 2>/dev/null); do
      local geometry
      geometry=$(xdotool getwindowgeometry "$id" | awk '/Geometry/ {print $2}')
      [ -n "$geometry" ] && { echo "$id ${geometry%x*} ${geometry#*x}"; return 0; }
    done
    sleep 0.1
  done
  return 1
}

start() {  # start DIR NAME: a copy under that file name in its own folder; its pid in $started
  mkdir -p "$work/$1"
  cp "$binary" "$work/$1/$2"
  "$work/$1/$2" >"$work/$1.log" 2>&1 &
  started=$!
  pids+=("$started")
}

# A name of its own, so that a copy the developer is running does not count.
name="qinglan-$$"
upper=$(echo "$name" | tr a-z A-Z)
start a "$name"; first=$started
read -r _ w h < <(window_of "$first") || fail "first copy shows no window"
[ "$w $h" = "800 600" ] || fail "first copy's window is $w x $h, not the main window"

start b "$upper"; second=$started
read -r id w h < <(window_of "$second") || fail "second copy shows no window"
[ "$w $h" = "380 250" ] || fail "second copy's window is $w x $h, not the notice"
# The notice's button "确定" lies at (158, 174), 56 x 32.
xdotool mousemove --window "$id" 186 190 click 1
for _ in $(seq 50); do kill -0 "$second" 2>/dev/null || break; sleep 0.1; done
kill -0 "$second" 2>/dev/null && fail "the notice's button did not end the second copy"
wait "$second"; code=$?
[ "$code" = 0 ] || fail "the second copy ended with $code"
kill -0 "$first" 2>/dev/null || fail "the first copy ended too"

start c "$name-b"; other=$started
read -r _ w h < <(window_of "$other") || fail "a copy under another name shows no window"
[ "$w $h" = "800 600" ] || fail "a copy under another name did not start normally"

echo "single instance: all checks passed"
