#!/usr/bin/env bash
# Prints every performance figure of the project in one run, each with its target.
# Builds first; starts its own virtual X server for the drawn figures.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh build >/dev/null
b=build/bench

# A display number the server chose free itself.
chosen=$(mktemp)
# Wide enough for two fields side by side at zoom 3.
Xvfb -displayfd 3 -screen 0 1920x1080x24 -noreset 3>"$chosen" >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true; rm -f "$chosen"' EXIT
for _ in $(seq 50); do [ -s "$chosen" ] && break; sleep 0.1; done
export DISPLAY=:$(tr -dc 0-9 <"$chosen")
unset QT_QPA_PLATFORM

echo "Zorbex performance figures, $(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //')"
"$b/bench_game_tick" --benchmark_min_time=2 2>/dev/null | awk '/^GameTick/ {print "one GameTick of the rules mid-wave: " $2 " " $3 " (target < 1000 ns)"}'
"$b/bench_tick_rate" 10 2>/dev/null
"$b/bench_first_frame" 2>/dev/null
"$b/bench_chat_text_ticks" 5 2>/dev/null
"$b/bench_flood_ticks" 5 2>/dev/null
"$b/bench_walk_soak" 30 2>/dev/null | tail -3

# CPU and memory of the real game in single play: 10 s after a 2 s start.
./build/zorbex --zoom 1 2>/dev/null &
game=$!
sleep 2
cpu() { awk '{print $14 + $15}' /proc/$game/stat; }
before=$(cpu)
sleep 10
after=$(cpu)
hwm=$(awk '/VmHWM/ {print $2}' /proc/$game/status)
kill $game
wait $game 2>/dev/null || true
awk -v used="$(( after - before ))" -v hz="$(getconf CLK_TCK)" \
    'BEGIN {printf "CPU of zorbex in single play under Xvfb: %.1f %% of one core over 10 s (target < 3 %%)\n", 100 * used / hz / 10}'
echo "peak resident memory of zorbex: $(( hwm / 1024 )) MB (target < 60 MB)"

"$b/bench_key_latency" 2>/dev/null
# Its own Xvfb: Up held alone and with Left, keyboard and pad.
"$b/bench_held_fire" 5 2>/dev/null
QT_QPA_PLATFORM=offscreen "$b/bench_lossy_link" 60 2>/dev/null
# What a player sees and what it costs, at zoom 1 and at zoom 3 (target at 3: the whole
# cost at most 1.3 times that at 1); the pad's at zoom 1.
"$b/bench_key_to_pixel" build/zorbex "$b/bench_game_peer" 120 "$b/bench_pad_game" 2>/dev/null
ZOOM=3 "$b/bench_key_to_pixel" build/zorbex "$b/bench_game_peer" 120 2>/dev/null
for zoom in 1 3; do
  ZOOM=$zoom SCREEN=1920x1080 bash bench/display_cost.sh build/zorbex "$b/bench_floor_probe" 7 15
done
echo "with a game pad attached (one of SDL's virtual pads, idle):"
bash bench/display_cost.sh "$b/bench_pad_game" "$b/bench_floor_probe" 7 15
