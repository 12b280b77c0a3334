# Shared by the router tests.

# A home router's address translation, and the chains that miniupnpd fills, in the
# network namespace named by the first argument.
home_router_tables() {
  ip netns exec "$1" nft -f - <<'EOF'
table inet zorbex_home {
  chain postrouting { type nat hook postrouting priority 110; oifname "wan0" masquerade; }
}
table inet miniupnpd {
  chain forward { type filter hook forward priority 0; policy accept; jump miniupnpd; }
  chain miniupnpd { }
  chain prerouting { type nat hook prerouting priority -100; policy accept; jump prerouting_miniupnpd; }
  chain postrouting { type nat hook postrouting priority 100; policy accept; jump postrouting_miniupnpd; }
  chain prerouting_miniupnpd { }
  chain postrouting_miniupnpd { }
}
EOF
}

# check NAME CONDITION...: counts the check passed or failed; a failure says its name and
# what the test's own what_was_seen shows.
check() {
  local name=$1
  shift
  if "$@"; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "FAILED: $name"
    what_was_seen
  fi
}
