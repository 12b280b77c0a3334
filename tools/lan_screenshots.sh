#!/usr/bin/env bash
# Screenshots of finding each other, as two players see it on one Xvfb screen: The Barracks
# Server with the line of its addresses, and the joining player's net game dialog with the
# list of hosts found. Two machines in namespaces of their own with their own daemons, as
# the local-network tests make them (needs root, or the right to make namespaces).
#   bash tools/lan_screenshots.sh BUILD-FOLDER OUTPUT-FOLDER
set -euo pipefail
build=$(realpath "$1")
out=$(realpath "$2")
here=$(dirname "$(realpath "$0")")
mkdir -p "$out"
work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill -9 "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

Xvfb -displayfd 8 -screen 0 1000x700x24 8>"$work/display" 2>/dev/null &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=:$(cat "$work/display") QT_QPA_PLATFORM=xcb

mkfifo "$work/a" "$work/b"
for m in a b; do
  n=$([ $m = a ] && echo 1 || echo 2)
  unshare --net --mount --uts --pid --fork --kill-child --mount-proc sh "$here/../tests/lan_machine.sh" "zorbex-$m" \
    "10.28.0.$n/24" "fd28::$n/64" "$build/tests/lan_peer" <"$work/$m" >"$work/$m.out" 2>&1 &
  pids+=($!)
  eval "pid_$m=$!"
  disown $!
done
exec 3>"$work/a" 4>"$work/b"
wait_for() { for _ in $(seq 200); do grep -q "$2" "$work/$1.out" && return; sleep 0.1; done; echo "no '$2' from $1" >&2; exit 1; }
wait_for a ready; wait_for b ready
ip link add zbx0 netns "$pid_a" type veth peer name zbx0 netns "$pid_b"
echo go >&3; echo go >&4
wait_for a "known as"; wait_for b "known as"

echo host >&3
wait_for a "transcript: "
echo "handle bob" >&3
sleep 1
# Without a window manager every window opens at the top left: The Barracks below the field.
for w in $(xdotool search --name "The Barracks Server"); do xdotool windowmove "$w" 10 260; done
sleep 0.5
echo "shot $out/issue28-barracks-server-addresses.png" >&3
wait_for a "^shot"
# The joining player's dialog alone on the screen, its list open as it opens.
for w in $(xdotool search --onlyvisible --name "."); do xdotool windowunmap "$w"; done
echo open >&4
wait_for b "listed: bob at"
sleep 0.5
echo "shot $out/issue28-dialog-found-hosts.png" >&4
wait_for b "^shot"
echo quit >&3; echo quit >&4
ls "$out"/issue28-*.png
