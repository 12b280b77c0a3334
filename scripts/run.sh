#!/usr/bin/env bash
# Sets up, builds and starts the game.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh build

# The game's ports, 1008 and 1009, lie below 1024: as the package does, the program is
# given the right to bind them (and no other), so that an ordinary user can host; only its
# bind helper keeps it once the game runs. A new build drops it, so it is given again when
# missing.
getcap=$(command -v getcap || echo /usr/sbin/getcap)
setcap=$(command -v setcap || echo /usr/sbin/setcap)
if ! "$getcap" build/zorbex 2>/dev/null | grep -q cap_net_bind_service; then
  sudo=()
  if [ "$(id -u)" -ne 0 ]; then
    sudo=(sudo)
    [ -t 0 ] || sudo=(sudo -n)  # no one to type a password: ask nothing
  fi
  if ! "${sudo[@]}" "$setcap" cap_net_bind_service=+ep build/zorbex 2>/dev/null; then
    echo "zorbex: build/zorbex could not be given the right to use ports 1008 and 1009;"
    echo "zorbex: single play works, and Host! will say what to do."
  fi
fi
exec ./build/zorbex
