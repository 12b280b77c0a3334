#!/usr/bin/env bash
# Runs every fuzz target for the given number of seconds (default 300), side by side,
# each on a scratch copy of its seeds. Fails when any target finds something.
#   bash fuzz/run.sh [seconds]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-300}
root=$PWD
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
pids=()
export LSAN_OPTIONS="suppressions=$root/fuzz/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
targets=(number_value host_arrival client_arrival lobby_arrival lobby_view stream_readers router_answers)
# Inputs reach past the transcript's limit of 65 536 bytes; an input that takes longer
# than the time limit (seconds) is a stall and a finding.
for t in "${targets[@]}"; do
  mkdir -p "$work/$t/corpus"
  # The toolkit's own caches outlive an input and the exit: the view's target looks for
  # stalls and memory errors, and lobby_arrival for leaks of the same lobby.
  leaks=1
  [ "$t" = lobby_view ] && leaks=0
  (cd "$work/$t" && ASAN_OPTIONS="detect_leaks=$leaks${ASAN_OPTIONS:+:$ASAN_OPTIONS}" \
      "$root/build-fuzz/fuzz/fuzz_$t" -max_total_time="$seconds" -max_len=70000 -timeout=10 \
      -detect_leaks=$leaks \
      -print_final_stats=1 -rss_limit_mb=4096 corpus "$root/fuzz/seeds/$t" >log.txt 2>&1) &
  pids+=($!)
done
failed=0
for i in "${!targets[@]}"; do
  t=${targets[$i]}
  if wait "${pids[$i]}"; then
    printf '%-16s %s\n' "$t" "$(grep -E '^stat::number_of_executed_units' "$work/$t/log.txt" | awk '{print $2}') runs, $(grep -oE 'cov: [0-9]+' "$work/$t/log.txt" | tail -n 1), no finding"
  else
    failed=1
    echo "$t found something:"
    tail -n 40 "$work/$t/log.txt"
    mkdir -p fuzz/findings && cp "$work/$t"/crash-* "$work/$t"/leak-* "$work/$t"/timeout-* fuzz/findings/ 2>/dev/null || true
  fi
done
exit $failed
