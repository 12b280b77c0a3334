#!/usr/bin/env bash
# Installs a built package into a fresh minimal Debian 12 root (debootstrap: bash, apt and
# git only), starts the installed game there under Xvfb, waits for its window and removes
# the package again. Everything it made goes when it ends, also when it fails.
#   bash scripts/fresh_root_check.sh build-package/zorbex_VERSION_ARCH.deb
set -uo pipefail
cd "$(dirname "$0")/.."
deb=${1:?the package to check}

if [ "$(id -u)" -ne 0 ]; then
  echo "fresh-root check skipped: it needs root (debootstrap and chroot)"
  exit 0
fi
missing=()
for tool in debootstrap:debootstrap Xvfb:xvfb xwininfo:x11-utils; do
  command -v "${tool%%:*}" >/dev/null || missing+=("${tool#*:}")
done
if [ ${#missing[@]} -gt 0 ]; then
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null 2>&1
fi
if ! command -v debootstrap >/dev/null; then
  echo "fresh-root check skipped: debootstrap is not installed and could not be"
  exit 0
fi

mkdir -p build-package
root=$(mktemp -d "$PWD/build-package/fresh-root.XXXXXX")
chmod 755 "$root"  # apt drops to its own user to fetch
xvfb_pid=""
game_pid=""
cleanup() {
  [ -n "$game_pid" ] && kill "$game_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  for m in tmp/.X11-unix proc; do mountpoint -q "$root/$m" && umount -l "$root/$m"; done
  rm -rf --one-file-system "$root"
}
trap cleanup EXIT
fail() { echo "fresh-root check FAILED: $*"; exit 1; }

echo "== a fresh Debian 12 root in $root"
debootstrap --variant=minbase --include=git bookworm "$root" http://deb.debian.org/debian >"$root.log" 2>&1 \
  || { tail -5 "$root.log"; rm -f "$root.log"; fail "debootstrap"; }
rm -f "$root.log"
mount -t proc proc "$root/proc"
in_root() {
  chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin:/usr/games HOME=/root DEBIAN_FRONTEND=noninteractive "$@"
}

echo "== install $(basename "$deb") with apt-get, recommended packages left out"
cp "$deb" "$root/tmp/"
before=$(in_root dpkg-query -W -f='${Package}\n' | wc -l)
in_root apt-get update -qq || fail "apt-get update"
in_root apt-get install -y -qq --no-install-recommends "/tmp/$(basename "$deb")" \
  >/dev/null 2>"$root/tmp/install.log" || { tail -5 "$root/tmp/install.log"; fail "apt-get install"; }
after=$(in_root dpkg-query -W -f='${Package}\n' | wc -l)
echo "   $((after - before)) packages installed with it"
[ -x "$root/usr/games/zorbex" ] || fail "no /usr/games/zorbex"

echo "== start the installed game under Xvfb"
display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 50); do [ -S "/tmp/.X11-unix/X${display#:}" ] && break; sleep 0.1; done
mkdir -p "$root/tmp/.X11-unix"
mount --bind /tmp/.X11-unix "$root/tmp/.X11-unix"
chroot "$root" env -i PATH=/usr/bin:/bin:/usr/games HOME=/tmp DISPLAY="$display" zorbex 2>/dev/null &
game_pid=$!
seen=0
for _ in $(seq 100); do
  if xwininfo -display "$display" -root -tree 2>/dev/null | grep -q '"Zorbex - Player 1"'; then seen=1; break; fi
  kill -0 "$game_pid" 2>/dev/null || break
  sleep 0.1
done
[ $seen -eq 1 ] || fail "no window \"Zorbex - Player 1\""
echo "   its window \"Zorbex - Player 1\" is up"
kill "$game_pid"; wait "$game_pid" 2>/dev/null; game_pid=""

echo "== remove the package"
in_root apt-get purge -y -qq zorbex >/dev/null 2>&1 || fail "apt-get purge"
in_root dpkg-query -W zorbex >/dev/null 2>&1 && fail "zorbex is still installed"
[ -e "$root/usr/games/zorbex" ] && fail "/usr/games/zorbex is still there"
left=$(find "$root/usr/share" -name '*zorbex*' | head -3)
[ -z "$left" ] || fail "left behind: $left"
echo "fresh-root check passed"
