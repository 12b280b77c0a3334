#!/usr/bin/env bash
# A game for two across two homes, in network namespaces of the test's own: the host behind
# its router (address translation, Debian's miniupnpd with its stock rule of outside ports
# 1024-65535), the joining player behind a router of their own (address translation only),
# and between the two routers the internet, a public-looking range that exists only here. The
# link between the homes is long: 150 +- 30 ms each way, 2 % of the pieces held as lost and
# sent again (a relay at the joining home's router, since the kernel may have no netem).
# The joining player types what the host's Barracks tell; chat both ways, a challenge, Ready,
# a game, keys, its end and a rematch must all come through.
#   two_homes_test.sh LAN-PEER LINK-RELAY
# Exits 77 (skipped, with the reason) where the machine cannot make namespaces or has no
# miniupnpd or nft.
set -u
peer_program=$1 relay_program=$2
skip() { echo "SKIP: $*"; exit 77; }
. "$(dirname "$0")/home_router.sh"
[ "$(id -u)" -eq 0 ] || skip "needs root to make network namespaces"
export PATH="$PATH:/usr/sbin:/sbin"
for tool in ip nft miniupnpd; do
  command -v "$tool" >/dev/null 2>&1 || skip "$tool is missing (scripts/setup.sh installs it)"
done

tag="zt$$"
host_home="${tag}a" host_router="${tag}b" internet="${tag}i" join_router="${tag}c" join_home="${tag}d"
work=$(mktemp -d)
pids=()
passed=0 failed=0

cleanup() {
  exec 3>&- 4>&- 5>&- 2>/dev/null
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null; done
  for ns in "$host_home" "$host_router" "$internet" "$join_router" "$join_home"; do ip netns del "$ns" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT

# A namespace is made only where it can also be entered (a root that is no mount point,
# as in a bare chroot, lets ip make one but not enter it).
{ ip netns add "$host_home" && ip -n "$host_home" link set lo up; } 2>/dev/null || skip "this machine cannot make network namespaces"
for ns in "$host_router" "$internet" "$join_router" "$join_home"; do ip netns add "$ns" || exit 1; done
set -e
for ns in "$host_home" "$host_router" "$internet" "$join_router" "$join_home"; do ip -n "$ns" link set lo up; done
ip -n "$internet" link add br0 type bridge
ip -n "$internet" link set br0 up
# home -- router -- the internet, twice.
home() {  # home HOME ROUTER LAN-NET(first three parts) WAN-ADDRESS PORT-NAME
  local h=$1 r=$2 net=$3 wan=$4 port=$5
  ip link add lan0 netns "$r" type veth peer name eth0 netns "$h"
  ip link add wan0 netns "$r" type veth peer name "$port" netns "$internet"
  ip -n "$internet" link set "$port" master br0 up
  ip -n "$h" addr add "$net.2/24" dev eth0
  ip -n "$h" link set eth0 up
  ip -n "$h" route add default via "$net.1"
  ip -n "$r" addr add "$net.1/24" dev lan0
  ip -n "$r" link set lan0 up
  ip -n "$r" addr add "$wan/24" dev wan0
  ip -n "$r" link set wan0 up
  ip netns exec "$r" sysctl -qw net.ipv4.ip_forward=1
}
home "$host_home" "$host_router" 192.168.77 33.33.33.1 p1
home "$join_home" "$join_router" 192.168.88 33.33.33.3 p3
home_router_tables "$host_router"
# The joining home's router: its address translation, and the long link's relay in the way
# of every connection from the home to the internet's game ports.
ip netns exec "$join_router" nft -f - <<'EOF'
table inet zorbex_home {
  chain prerouting { type nat hook prerouting priority -100; iifname "lan0" tcp dport { 1008, 1009, 21008, 21009 } redirect; }
  chain postrouting { type nat hook postrouting priority 110; oifname "wan0" masquerade; }
}
EOF
cat >"$work/miniupnpd.conf" <<'EOF'
ext_ifname=wan0
listening_ip=lan0
enable_upnp=yes
enable_natpmp=yes
secure_mode=yes
system_uptime=yes
uuid=3f5c2a8e-7d41-4c3b-9a10-5e2f00000009
upnp_table_name=miniupnpd
upnp_nat_table_name=miniupnpd
allow 1024-65535 192.168.77.0/24 0-65535
deny 0-65535 0.0.0.0/0 0-65535
EOF
set +e
ip netns exec "$host_router" miniupnpd -d -f "$work/miniupnpd.conf" -P "$work/miniupnpd.pid" >"$work/miniupnpd.log" 2>&1 &
pids+=($!)
mkfifo "$work/to_relay" "$work/to_host" "$work/to_joiner"
ip netns exec "$join_router" "$relay_program" 33.33.33.1 150 30 0.02 400 1008 1009 21008 21009 \
  <"$work/to_relay" >"$work/relay.out" 2>&1 &
pids+=($!)
exec 5>"$work/to_relay"
mkdir -p "$work/host-config" "$work/joiner-config"
peer() {  # peer NAMESPACE NAME FORWARD
  ip netns exec "$1" env ZORBEX_PEER_FORWARD="$3" XDG_CONFIG_HOME="$work/$2-config" QT_QPA_PLATFORM=offscreen \
    DBUS_SYSTEM_BUS_ADDRESS=unix:path=/nonexistent XDG_RUNTIME_DIR="$work" \
    "$peer_program" <"$work/to_$2" >"$work/$2.seen" 2>"$work/$2.err" &
  pids+=($!)
}
peer "$host_home" host 1
peer "$join_home" joiner 0
exec 3>"$work/to_host" 4>"$work/to_joiner"
host() { echo "$1" >&3; }
joiner() { echo "$1" >&4; }
# Waits (at most SECONDS) until WHO has seen COUNT lines that hold TEXT.
seen() {  # seen WHO TEXT [COUNT] [SECONDS]
  local who=$1 text=$2 count=${3:-1} seconds=${4:-20}
  for _ in $(seq $((seconds * 20))); do
    [ "$(grep -cF -- "$text" "$work/$who.seen" 2>/dev/null)" -ge "$count" ] && return 0
    sleep 0.05
  done
  return 1
}
# What a failed check shows, besides its name.
what_was_seen() {
  for who in host joiner; do echo "  what the $who saw:"; sed 's/^/    /' "$work/$who.seen"; done
}

host host
check "the host is told the address to give" seen host "Players on the internet can join you at: 33.33.33.1:21008"
grep -F "beats" "$work/host.seen" | sed 's/^/host, from Host! to the outside address told: /;s/$/ ms/'
told=$(sed -n 's/.*Players on the internet can join you at: //p' "$work/host.seen" | head -n 1)
joiner "type $told"
joiner connect
check "the joining player connects by what the host was told" seen joiner connected
check "the host sees the player come in from the other home's router" seen host "A player came in from 33.33.33.3."
host "handle Ann"
joiner "handle Bob"
host "say hello from the first home"
joiner "say hello from the second home"
check "the host's line reaches the other home" seen joiner "Ann: hello from the first home"
check "the joining player's line reaches the host" seen host "Bob: hello from the second home"
for round in 1 2; do
  joiner challenge
  check "round $round: the challenge reaches the host" seen host "The other player challenges you" "$round"
  host challenge
  check "round $round: the game starts at the host" seen host "The game for two has started." "$round"
  check "round $round: the game starts at the other home" seen joiner "The game for two has started." "$round"
  # Keys from the other home move its ship in the host's game.
  for key in $(seq 10); do
    joiner press
    seen host "seen " "$(( (round - 1) * 10 + key ))" 10 || break
    joiner release
    seen host "stopped " "$(( (round - 1) * 10 + key ))" 10 || break
  done
  check "round $round: every key came through" seen host "stopped " $((round * 10)) 1
  host endgame
  check "round $round: the game ends at the other home" seen joiner "The game for two is over" "$round"
done
# Key to the other machine's model, per press: the host's "seen" less the joiner's "pressed".
paste <(sed -n 's/^pressed //p' "$work/joiner.seen") <(sed -n 's/^seen //p' "$work/host.seen") |
  awk '{ printf "%.2f\n", $2 - $1 }' | sort -n >"$work/delays"
awk '{ d[NR] = $1 } END { if (NR) printf "key on the other home to the host'"'"'s model: %d keys, median %.1f ms, p95 %.1f ms, most %.1f ms\n", NR, d[int((NR + 1) / 2)], d[int(NR * 0.95 + 0.5)], d[NR] }' "$work/delays"
host leave
check "Leave: the router forwards nothing" bash -c '
  for _ in $(seq 100); do
    ip netns exec "$1" nft list chain inet miniupnpd prerouting_miniupnpd | grep -q dnat || exit 0
    sleep 0.05
  done
  exit 1' _ "$host_router"
host quit
joiner quit

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
