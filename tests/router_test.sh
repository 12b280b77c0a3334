#!/usr/bin/env bash
# The home router's forwarding, against Debian's miniupnpd (its nftables flavour) in network
# namespaces of the test's own: a home (the hosting machine), its router (address translation
# with nftables, miniupnpd with UPnP IGD and NAT-PMP) and the internet outside (one machine).
# The outside network has a public-looking range that exists only inside these namespaces;
# miniupnpd forwards nothing while its own outside address is private or reserved.
#   router_test.sh LAN-PEER
# Exits 77 (skipped, with the reason) where the machine cannot make namespaces or has no
# miniupnpd or nft.
set -u
peer_program=$1
skip() { echo "SKIP: $*"; exit 77; }
. "$(dirname "$0")/home_router.sh"
[ "$(id -u)" -eq 0 ] || skip "needs root to make network namespaces"
for tool in ip nft miniupnpd; do
  command -v "$tool" >/dev/null 2>&1 || [ -x "/usr/sbin/$tool" ] || skip "$tool is missing (scripts/setup.sh installs it)"
done
export PATH="$PATH:/usr/sbin:/sbin"

tag="zr$$"
home="${tag}h" router="${tag}r" outside="${tag}o"
work=$(mktemp -d)
mini_pid="" peer_pid=""
passed=0 failed=0

cleanup() {
  [ -n "$peer_pid" ] && kill "$peer_pid" 2>/dev/null
  [ -n "$mini_pid" ] && kill "$mini_pid" 2>/dev/null
  [ -n "$peer_pid" ] && wait "$peer_pid" 2>/dev/null
  [ -n "$mini_pid" ] && wait "$mini_pid" 2>/dev/null
  for ns in "$home" "$router" "$outside"; do ip netns del "$ns" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT

# A namespace is made only where it can also be entered (a root that is no mount point,
# as in a bare chroot, lets ip make one but not enter it).
{ ip netns add "$home" && ip -n "$home" link set lo up; } 2>/dev/null || skip "this machine cannot make network namespaces"
ip netns add "$router" && ip netns add "$outside" || exit 1
set -e
ip link add lan0 netns "$router" type veth peer name eth0 netns "$home"
ip link add wan0 netns "$router" type veth peer name eth0 netns "$outside"
for ns in "$home" "$router" "$outside"; do ip -n "$ns" link set lo up; done
ip -n "$home" addr add 192.168.77.2/24 dev eth0
ip -n "$home" link set eth0 up
ip -n "$home" route add default via 192.168.77.1
ip -n "$router" addr add 192.168.77.1/24 dev lan0
ip -n "$router" link set lan0 up
ip -n "$router" link set wan0 up
ip -n "$outside" addr add 33.33.33.2/24 dev eth0
ip -n "$outside" link set eth0 up
ip netns exec "$router" sysctl -qw net.ipv4.ip_forward=1
# The home's address translation, and the chains miniupnpd fills.
home_router_tables "$router"
set +e

# What a failed check shows, besides its name.
what_was_seen() {
  echo "  the router's table:"
  table | sed 's/^/    /'
  echo "  what the player saw:"
  sed 's/^/    /' "$work/seen" 2>/dev/null
}

# The router's forwarding rules, one line each: "EXTERNAL -> ADDRESS:PORT".
table() {
  ip netns exec "$router" nft list chain inet miniupnpd prerouting_miniupnpd 2>/dev/null |
    sed -n 's/.*dport \([0-9]*\) dnat ip to \([0-9.:]*\).*/\1 -> \2/p'
}
forwards() { [ "$(table | sort | tr '\n' ' ')" = "$1" ]; }
nothing_forwarded() { [ -z "$(table)" ]; }

# The router: WAN-ADDRESS, then the lines of miniupnpd.conf that differ between the cases.
start_router() {
  local wan=$1
  shift
  ip -n "$router" addr flush dev wan0
  ip -n "$router" addr add "$wan/24" dev wan0
  {
    echo "ext_ifname=wan0"
    echo "listening_ip=lan0"
    echo "secure_mode=yes"
    echo "system_uptime=yes"
    echo "uuid=3f5c2a8e-7d41-4c3b-9a10-5e2f00000008"
    echo "upnp_table_name=miniupnpd"
    echo "upnp_nat_table_name=miniupnpd"
    printf '%s\n' "$@"
    echo "deny 0-65535 0.0.0.0/0 0-65535"
  } >"$work/miniupnpd.conf"
  ip netns exec "$router" miniupnpd -d -f "$work/miniupnpd.conf" -P "$work/miniupnpd.pid" >"$work/miniupnpd.log" 2>&1 &
  mini_pid=$!
  # Ready once it listens for NAT-PMP (it says so after its HTTP port).
  for _ in $(seq 100); do
    grep -q "Listening for NAT-PMP\|HTTP listening" "$work/miniupnpd.log" && return 0
    kill -0 "$mini_pid" 2>/dev/null || break
    sleep 0.05
  done
  echo "miniupnpd did not start:"; cat "$work/miniupnpd.log"
}
stop_router() {
  [ -n "$mini_pid" ] && kill "$mini_pid" 2>/dev/null && wait "$mini_pid" 2>/dev/null
  mini_pid=""
  ip netns exec "$router" nft flush chain inet miniupnpd miniupnpd
  ip netns exec "$router" nft flush chain inet miniupnpd prerouting_miniupnpd
  ip netns exec "$router" nft flush chain inet miniupnpd postrouting_miniupnpd
}

# The hosting player's program in the home, driven through a pipe.
start_peer() {
  rm -f "$work/to_peer" "$work/seen"
  mkfifo "$work/to_peer"
  mkdir -p "$work/config"
  ip netns exec "$home" env ZORBEX_PEER_FORWARD=1 XDG_CONFIG_HOME="$work/config" QT_QPA_PLATFORM=offscreen \
    DBUS_SYSTEM_BUS_ADDRESS=unix:path=/nonexistent XDG_RUNTIME_DIR="$work" ${LEASE:+ZORBEX_PEER_LEASE=$LEASE} \
    "$peer_program" <"$work/to_peer" >"$work/seen" 2>"$work/peer.err" &
  peer_pid=$!
  exec 3>"$work/to_peer"
}
say() { echo "$1" >&3; }
stop_peer() {
  say quit
  exec 3>&-
  wait "$peer_pid" 2>/dev/null
  peer_pid=""
}
# Waits (at most SECONDS) until the player has seen a line that holds TEXT.
seen() {
  local text=$1 seconds=${2:-15}
  for _ in $(seq $((seconds * 20))); do
    grep -qF -- "$text" "$work/seen" 2>/dev/null && return 0
    sleep 0.05
  done
  return 1
}
seen_twice() {  # waits (at most 15 s) for the second line that holds TEXT
  for _ in $(seq 300); do
    [ "$(grep -cF -- "$1" "$work/seen")" -ge 2 ] && return 0
    sleep 0.05
  done
  return 1
}
seen_once() { [ "$(grep -cF -- "$1" "$work/seen")" -eq 1 ]; }
gone() {  # waits until the router forwards nothing
  for _ in $(seq 100); do nothing_forwarded && return 0; sleep 0.05; done
  return 1
}

internet="Players on the internet can join you at: "
elapsed() { awk -v a="$1" -v b="$(date +%s.%N)" 'BEGIN { printf "%.2f", b - a }'; }

# 1. A router that allows every port: 1008 and 1009 themselves; a player outside comes in
#    through them; the leases (of 6 s here) are renewed; Leave removes both.
start_router 33.33.33.1 "enable_upnp=yes" "enable_natpmp=yes" "allow 0-65535 192.168.77.0/24 0-65535"
check "nothing is forwarded before Host!" nothing_forwarded
echo "UPnP, before Host!:"; table | sed 's/^/  /'
LEASE=6 start_peer
started=$(date +%s.%N)
say host
check "UPnP: the outside address is told" seen "$internet"33.33.33.1
echo "UPnP: Host! to the outside address told: $(elapsed "$started") s"
check "UPnP: only the address, the port is 1008" seen_once "$internet"33.33.33.1
check "UPnP: 1008 and 1009 forwarded to the host" forwards "1008 -> 192.168.77.2:1008 1009 -> 192.168.77.2:1009 "
echo "UPnP, while hosting:"; table | sed 's/^/  /'
ip netns exec "$outside" bash -c 'exec 3<>/dev/tcp/33.33.33.1/1008 && read -r -t 10 _ <&3' &
caller=$!
check "a player from the internet comes in by the outside address" seen "A player came in from 33.33.33.2"
kill "$caller" 2>/dev/null
wait "$caller" 2>/dev/null
renewed() {  # the game port's mapping asked for twice: the lease was renewed
  for _ in $(seq 200); do
    [ "$(grep -c "AddPortMapping: ext port 1009 " "$work/miniupnpd.log")" -ge 2 ] && return 0
    sleep 0.05
  done
  return 1
}
check "UPnP: the leases are renewed while hosting" renewed
check "UPnP: and still forward both" forwards "1008 -> 192.168.77.2:1008 1009 -> 192.168.77.2:1009 "
say leave
check "UPnP: Leave removes both" gone
echo "UPnP, after Leave:"; table | sed 's/^/  /' 
check "one line only" seen_once "Players on the internet"
stop_peer
stop_router

# 2. Debian's stock rule for outside ports (1024-65535): the pair above 1023, told with its port;
#    the program's end (Exit, Yes) removes it.
start_router 33.33.33.1 "enable_upnp=yes" "enable_natpmp=yes" "allow 1024-65535 192.168.77.0/24 0-65535"
start_peer
say host
check "stock rule: the outside address is told with its port" seen "$internet"33.33.33.1:21008
check "stock rule: 21008 and 21009 forwarded to 1008 and 1009" \
  forwards "21008 -> 192.168.77.2:1008 21009 -> 192.168.77.2:1009 "
echo "UPnP with the stock rule, while hosting:"; table | sed 's/^/  /'
say exit
wait "$peer_pid"
check "Exit ends the program" [ $? -eq 0 ]
peer_pid=""
exec 3>&-
check "the program's end removes them" nothing_forwarded
stop_router

# 3. NAT-PMP alone, with the stock rule for outside ports.
start_router 33.33.33.1 "enable_upnp=no" "enable_natpmp=yes" "allow 1024-65535 192.168.77.0/24 0-65535"
echo "NAT-PMP, before Host!:"; table | sed 's/^/  /'
start_peer
started=$(date +%s.%N)
say host
check "NAT-PMP: the outside address is told" seen "$internet"33.33.33.1:
echo "NAT-PMP: Host! to the outside address told: $(elapsed "$started") s"
check "NAT-PMP: a pair above 1023 forwarded to 1008 and 1009" \
  bash -c '[ "$(echo "$1" | grep -c -- "-> 192.168.77.2:100[89]")" -eq 2 ]' _ "$(table)"
echo "NAT-PMP, while hosting:"; table | sed 's/^/  /'
say leave
check "NAT-PMP: Leave removes both" gone
echo "NAT-PMP, after Leave:"; table | sed 's/^/  /' 
say host
check "NAT-PMP: Host! again asks again, and is told again" seen_twice "$internet"33.33.33.1:
stop_peer
check "NAT-PMP: the program's end removes them" nothing_forwarded
stop_router

# 4. Debian's stock file as it comes also allows only this machine's ports above 1023: the
#    game's 1008 is refused, and the player is told so once.
start_router 33.33.33.1 "enable_upnp=yes" "enable_natpmp=no" "allow 1024-65535 192.168.77.0/24 1024-65535"
start_peer
say host
check "a refusing router is told" seen "The router refused to forward the game's ports (UPnP error"
check "refused once" seen_once "The router refused"
check "nothing is left forwarded" nothing_forwarded
stop_peer
stop_router

# 5. The router goes while the host hosts: the next renewal finds it gone, and says so.
start_router 33.33.33.1 "enable_upnp=yes" "enable_natpmp=no" "allow 0-65535 192.168.77.0/24 0-65535"
LEASE=4 start_peer
say host
check "lost: the outside address is told first" seen "$internet"33.33.33.1
stop_router
check "a mapping that is not renewed is told" seen "The router no longer forwards the game's ports (UPnP error"
check "told once" seen_once "The router no longer forwards"
stop_peer

# 6. No router answers at all; and a home without a router (no default route, a LAN party).
#    Nothing is printed on the terminal either way.
quiet() { ! grep -v "^QStandardPaths" "$work/peer.err" | grep -q .; }
start_peer
say host
check "no router is told" seen "No router answered the request" 20
check "told once" seen_once "No router answered"
stop_peer
check "nothing printed when no router answers" quiet
ip -n "$home" route del default
start_peer
say host
check "no default route: no router is told" seen "No router answered the request" 20
stop_peer
check "nothing printed without a default route" quiet
ip -n "$home" route add default via 192.168.77.1

# 7. The provider's shared address outside (100.64.0.0/10): nothing can help, and it says why.
start_router 100.64.7.1 "enable_upnp=yes" "enable_natpmp=yes" "allow 0-65535 192.168.77.0/24 0-65535"
start_peer
say host
# (Debian 12's miniupnpd then tells no outside address at all; Debian 13's tells it, and
# the line names it. Either says why.)
check "a shared outside address is told" seen "private or shared by your provider"
check "nothing is forwarded" nothing_forwarded
stop_peer
stop_router

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
