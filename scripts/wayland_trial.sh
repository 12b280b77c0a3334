#!/usr/bin/env bash
# Tries the game on a Wayland desktop as an ordinary user: Weston, with its X11 back end,
# in an Xvfb of its own; the game on Qt's Wayland platform with no X server named; a held
# Left arrow from xdotool, which Weston hands to the game as Wayland input; the screen
# before and after, saved as pictures to look at.
#   sudo bash scripts/wayland_trial.sh [BUILD-FOLDER] [OUTPUT-FOLDER]
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build}")
out=$(realpath -m "${2:-build/wayland-trial}")
[ "$(id -u)" -eq 0 ] || { echo "run it with sudo: it tries the game as an ordinary user" >&2; exit 2; }
bash scripts/setup.sh --wayland-trial
player=zorbex-trial
id "$player" >/dev/null 2>&1 || useradd --create-home "$player"
mkdir -p "$out"
runtime=$(mktemp -d)
chown "$player" "$runtime"
chmod 700 "$runtime"
pids=()
# Each program runs in a process group of its own, ended whole: runuser does not hand a
# signal on to what it started.
cleanup() {
  for pid in "${pids[@]}"; do kill -- "-$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$runtime"
}
trap cleanup EXIT

setsid Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$runtime/display" >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -s "$runtime/display" ] && break; sleep 0.1; done
display=":$(cat "$runtime/display")"

setsid runuser -u "$player" -- env -i PATH=/usr/bin:/bin HOME="/home/$player" XDG_RUNTIME_DIR="$runtime" \
  DISPLAY="$display" weston --backend=x11-backend.so --socket=wayland-trial --width=700 --height=500 \
  --no-config >"$out/weston.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -S "$runtime/wayland-trial" ] && break; sleep 0.1; done
[ -S "$runtime/wayland-trial" ] || { echo "weston did not start:"; cat "$out/weston.log"; exit 1; }

# The game sees only the Wayland desktop.
setsid runuser -u "$player" -- env -i PATH=/usr/bin:/bin HOME="/home/$player" XDG_RUNTIME_DIR="$runtime" \
  WAYLAND_DISPLAY=wayland-trial "$build/zorbex" >"$out/game.log" 2>&1 &
pids+=($!)
sleep 3
grab() { DISPLAY="$display" "$build/tools/zorbex_grab_screen" "$out/$1" 2>/dev/null; }
grab before.png
DISPLAY="$display" xdotool mousemove 5 5 keydown Left
sleep 0.8
DISPLAY="$display" xdotool keyup Left
sleep 0.3
grab after-left.png
# The close button of the frame the game draws itself: the quit box opens.
DISPLAY="$display" xdotool mousemove "${CLOSE_AT_X:-616}" "${CLOSE_AT_Y:-90}" click 1
sleep 1
grab after-close.png
echo "game's output:"; cat "$out/game.log"
echo "pictures: $out/before.png $out/after-left.png $out/after-close.png"
