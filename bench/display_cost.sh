#!/usr/bin/env bash
# The whole cost of showing the game: the game in single play and the floor probe (a bare
# Qt widget repainting one glyph at 50 frames a second), each with its own Xvfb, run side
# by side. Prints the CPU of each process and of its X server, the ratio of the totals,
# and the system calls and wake-ups per second of each, and, where valgrind is at hand,
# the instructions each runs in user space. Target: the game's total at most 1.2 times the
# probe's, as a median over the rounds.
#   [ZOOM=N] [SCREEN=WxH] bash bench/display_cost.sh GAME PROBE [rounds] [seconds]
# ZOOM (1 unless given) is the game's --zoom; SCREEN (1024x768 unless given) the size of
# both X servers' screens, which must hold the game at that factor.
set -euo pipefail
game=${1:?the game} probe=${2:?the floor probe}
rounds=${3:-5} seconds=${4:-10}
zoom=${ZOOM:-1} screen=${SCREEN:-1024x768}
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; }
trap cleanup EXIT

# Nanoseconds on a CPU, and context switches (wake-ups), over all threads of a process.
cpu_ns() { awk '{s += $1} END {print s}' /proc/"$1"/task/*/schedstat; }
switches() { cat /proc/"$1"/task/*/status | awk '/^(non)?voluntary_ctxt_switches/ {s += $2} END {print s}'; }

start_x() {  # [wrapper...]; sets xpid and display: a server on a display number it chose free itself
  local chosen
  chosen=$(mktemp)
  "$@" Xvfb -displayfd 3 -screen 0 "${screen}x24" -nolisten tcp -noreset 3>"$chosen" >/dev/null 2>&1 &
  xpid=$!
  pids+=("$xpid")
  for _ in $(seq 300); do [ -s "$chosen" ] && break; sleep 0.1; done
  display=:$(tr -dc 0-9 <"$chosen")
  rm -f "$chosen"
  # Until it answers a client. (Without -noreset the server would start afresh when that
  # client leaves, and turn away a program that connects meanwhile.)
  for _ in $(seq 300); do xwininfo -display "$display" -root >/dev/null 2>&1 && break; sleep 0.1; done
}
logs=$(mktemp -d)
start_app() {  # display program [wrapper...]; sets apid
  local display=$1 program=$2 args=()
  shift 2
  [ "$program" = "$game" ] && args=(--zoom "$zoom")
  DISPLAY=$display QT_QPA_PLATFORM=xcb "$@" "$program" "${args[@]}" >"$logs/$(basename "$program")" 2>&1 &
  apid=$!
  pids+=("$apid")
}
trap 'cleanup; rm -rf "$logs"' EXIT
# PIN_CPUS="A B" puts the game and its X server on core A and the probe and its X server on
# core B, the other way round every second round.

results=()
for round in $(seq "$rounds"); do
  # Alternate which one starts first, so that neither always meets a warmer machine.
  start_x; gx=$xpid; gd=$display
  start_x; px=$xpid; pd=$display
  if (( round % 2 )); then
    start_app "$gd" "$game"; ga=$apid; start_app "$pd" "$probe"; pa=$apid
  else
    start_app "$pd" "$probe"; pa=$apid; start_app "$gd" "$game"; ga=$apid
  fi
  if [ -n "${PIN_CPUS:-}" ]; then
    read -r c1 c2 <<<"$PIN_CPUS"
    (( round % 2 )) || { t=$c1; c1=$c2; c2=$t; }
    for p in $ga $gx; do taskset -a -p -c "$c1" "$p" >/dev/null; done
    for p in $pa $px; do taskset -a -p -c "$c2" "$p" >/dev/null; done
  fi
  sleep 2
  for p in $ga $pa; do
    kill -0 "$p" 2>/dev/null || { echo "a program ended at its start (game on $gd, probe on $pd):"; tail -n +1 "$logs"/*; exit 1; }
  done
  declare -A c0 w0
  for p in $ga $gx $pa $px; do c0[$p]=$(cpu_ns "$p"); w0[$p]=$(switches "$p"); done
  sleep "$seconds"
  line=""
  for p in $ga $gx $pa $px; do
    line+=" $(( ($(cpu_ns "$p") - c0[$p]) / seconds / 100000 )) $(( ($(switches "$p") - w0[$p]) / seconds ))"
  done
  results+=("$line")
  kill $ga $pa $gx $px 2>/dev/null || true
  wait $ga $pa $gx $px 2>/dev/null || true
  pids=()
done

# Per round: CPU in hundredths of a percent of one core, and wake-ups per second, for the
# game, its X server, the probe, its X server.
printf '%s\n' "${results[@]}" | awk '{
  printf "  round %d: game %.2f %% + its X %.2f %% = %.2f %%; probe %.2f %% + its X %.2f %% = %.2f %%; ratio %.2f; wake-ups/s: game %d, its X %d, probe %d, its X %d\n",
    NR, $1/100, $3/100, ($1+$3)/100, $5/100, $7/100, ($5+$7)/100, ($1+$3)/($5+$7), $2, $4, $6, $8 }'
median=$(printf '%s\n' "${results[@]}" | awk '{ printf "%.4f\n", ($1+$3)/($5+$7) }' | sort -n |
  awk '{ r[NR] = $1 } END { print (NR % 2) ? r[(NR+1)/2] : (r[NR/2] + r[NR/2+1]) / 2 }')
printf "whole cost of showing the game at zoom %d (game and its X server against the floor probe and its X server): median ratio %.2f over %d rounds (target <= 1.2)\n" "$zoom" "$median" "$rounds"

# System calls per second, from one more run of each under strace.
if command -v strace >/dev/null; then
  for who in game probe; do
    prog=$game; [ $who = probe ] && prog=$probe
    start_x
    start_app "$display" "$prog"
    sleep 2
    timeout -s INT "$seconds" strace -c -f -p "$apid" -o /tmp/zorbex-strace.$$ >/dev/null 2>&1 || true
    awk -v who="$who" -v s="$seconds" '
      $NF ~ /^(poll|ppoll|writev|sendmsg|recvmsg|recvfrom|futex|read|write)$/ {
        printf "%s%s %d/s", sep, $NF, $4 / s; sep = ", "; all += $4 }
      $NF !~ /^(total|syscall)$/ && $4 ~ /^[0-9]+$/ && $NF !~ /^(poll|ppoll|writev|sendmsg|recvmsg|recvfrom|futex|read|write)$/ { all += $4 }
      END { printf "; all %d/s\n", all / s }' /tmp/zorbex-strace.$$ | sed "s/^/system calls of the $who: /"
    rm -f /tmp/zorbex-strace.$$
    kill "$apid" "$xpid" 2>/dev/null || true
    wait "$apid" "$xpid" 2>/dev/null || true
    pids=()
  done
fi

# Instructions per second in user space, counted by callgrind: the same for the same build
# however busy the machine is, where the CPU above spreads from round to round.
if command -v valgrind >/dev/null && command -v callgrind_control >/dev/null; then
  counted=$(mktemp -d)
  line=""
  for who in game probe; do
    prog=$game; [ $who = probe ] && prog=$probe
    start_x valgrind --tool=callgrind --instr-atstart=no --callgrind-out-file="$counted/$who-x.%p"
    start_app "$display" "$prog" valgrind --tool=callgrind --instr-atstart=no --callgrind-out-file="$counted/$who.%p"
    sleep 8
    callgrind_control -i on "$apid" >/dev/null 2>&1
    callgrind_control -i on "$xpid" >/dev/null 2>&1
    sleep "$seconds"
    callgrind_control -d "$apid" >/dev/null 2>&1
    callgrind_control -d "$xpid" >/dev/null 2>&1
    # The dumps are written once both have answered.
    for _ in $(seq 100); do
      [ -s "$counted/$who.$apid.1" ] && [ -s "$counted/$who-x.$xpid.1" ] && break
      sleep 0.1
    done
    for f in "$counted/$who.$apid.1" "$counted/$who-x.$xpid.1"; do
      [ -s "$f" ] || { echo "callgrind gave no count for the $who"; exit 1; }
      line+=" $(awk '/^summary:/ {print $2}' "$f")"
    done
    kill "$apid" "$xpid" 2>/dev/null || true
    wait "$apid" "$xpid" 2>/dev/null || true
    pids=()
  done
  rm -rf "$counted"
  echo "$line" | awk -v s="$seconds" '{
    printf "instructions per second in user space (callgrind): game %.2f M + its X %.2f M = %.2f M; probe %.2f M + its X %.2f M = %.2f M; ratio %.2f\n",
      $1/s/1e6, $2/s/1e6, ($1+$2)/s/1e6, $3/s/1e6, $4/s/1e6, ($3+$4)/s/1e6, ($1+$2)/($3+$4) }'
fi
