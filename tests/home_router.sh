# Shared by the router tests: a home router's address translation, and the chains that
# miniupnpd fills, in the network namespace named by the first argument.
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
