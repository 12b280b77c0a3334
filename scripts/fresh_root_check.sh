#!/usr/bin/env bash
# Tries the README on a fresh minimal Debian root (debootstrap: bash, apt and git only),
# as a newcomer would, and removes everything it made when it ends, also when it fails.
#   bash scripts/fresh_root_check.sh RELEASE
#       the README's test command in a fresh root of RELEASE (bookworm, trixie, ...); its
#       run command there until the window "Zorbex - Player 1" shows; the package built
#       there, installed into a second fresh root and started as an ordinary user, who
#       hosts The Barracks
#   bash scripts/fresh_root_check.sh RELEASE PACKAGE.deb
#       only the last step, for a package built here
# Each root is given what a booted machine has and the tests use (a root that is a mount
# point, /proc, /sys, /dev, a fresh /run), so that the tests that need namespaces and
# capabilities run there. The check fails when a test skipped there for want of something
# this machine has; a skip for something this machine lacks too is only reported.
# It skips with one line where it cannot run (not root, no debootstrap). Each step is
# bounded in time; the figures it prints go in the README.
set -uo pipefail
cd "$(dirname "$0")/.."
release=${1:?usage: $0 RELEASE [PACKAGE.deb]}
deb=${2:-}

if [ "$(id -u)" -ne 0 ]; then
  echo "fresh-root check skipped: it needs root (debootstrap and chroot)"
  exit 0
fi
missing=()
for tool in debootstrap:debootstrap Xvfb:xvfb xwininfo:x11-utils xdotool:xdotool ss:iproute2 setcap:libcap2-bin; do
  command -v "${tool%%:*}" >/dev/null || missing+=("${tool#*:}")
done
if [ ${#missing[@]} -gt 0 ]; then
  DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=300 install -y -qq --no-install-recommends "${missing[@]}" >/dev/null 2>&1
fi
if ! command -v debootstrap >/dev/null || ! command -v xdotool >/dev/null; then
  echo "fresh-root check skipped: debootstrap or xdotool is not installed and could not be"
  exit 0
fi

roots=()
pids=()
netns=""
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  [ -z "$netns" ] || ip netns delete "$netns" 2>/dev/null
  for r in "${roots[@]}"; do
    # What the check mounted and whatever the tests mounted inside (ip netns mounts
    # /run/netns there), the innermost first, the root itself last.
    findmnt -rn -o TARGET | grep -E "^$r(/|\$)" | sort -r | while read -r m; do umount -l "$m"; done
    # A mount left would take the host's files with it (/tmp/.X11-unix is on the same file
    # system): then the root stays, and says so.
    if findmnt -rn -o TARGET | grep -qE "^$r(/|\$)"; then
      echo "fresh-root check: $r is still mounted, left in place"
      continue
    fi
    rm -rf --one-file-system "$r" "$r.log"
  done
}
trap cleanup EXIT
# Stopped, it also cleans up (the EXIT trap alone does not run on a signal).
trap 'echo "fresh-root check stopped ($release)"; exit 130' INT
trap 'echo "fresh-root check stopped ($release)"; exit 143' TERM
fail() { echo "fresh-root check FAILED ($release): $*"; exit 1; }
now() { date +%s; }
took() { echo "   took $(( $(now) - $1 )) s"; }

# A fresh root of the release, with git; its path in $root.
make_root() {
  root=$(mktemp -d "${TMPDIR:-/var/tmp}/zorbex-fresh-$release.XXXXXX")
  roots+=("$root")
  chmod 755 "$root"  # apt drops to its own user to fetch
  timeout 900 debootstrap --variant=minbase --include=git "$release" "$root" http://deb.debian.org/debian \
    >"$root.log" 2>&1 || { tail -5 "$root.log"; fail "debootstrap $release"; }
  # What a booted machine has, and the tests need: the root a mount point of its own
  # (unshare --propagation sets it private), the kernel's file systems, and a /run of its
  # own (ip netns keeps its names in /run/netns). Private: nothing mounted in the root
  # shows outside it.
  mount --bind "$root" "$root" && mount --make-private "$root" || fail "mount the root onto itself"
  mount -t proc proc "$root/proc"
  mount -t sysfs sysfs "$root/sys"
  mount --bind /dev "$root/dev"
  mount --bind /dev/pts "$root/dev/pts"
  mount -t tmpfs -o mode=1777,nosuid,nodev tmpfs "$root/dev/shm"
  mount -t tmpfs -o mode=755,nosuid,nodev tmpfs "$root/run"
  mkdir -m 1777 "$root/run/lock"
  mkdir -p "$root/tmp/.X11-unix"
  mount --bind /tmp/.X11-unix "$root/tmp/.X11-unix"
  # No daemon that a package installs starts here (Avahi would publish on this machine's
  # network); the tests start their own, in namespaces of their own.
  printf '#!/bin/sh\nexit 101\n' >"$root/usr/sbin/policy-rc.d"
  chmod 755 "$root/usr/sbin/policy-rc.d"
  chroot "$root" useradd -m player
}
# Runs a command in the root: as root, or with `as player` as the ordinary user.
in_root() {
  local user=root home=/root
  if [ "$1" = as ]; then user=$2; home=/home/$2; shift 2; fi
  # As a desktop session has it: a UTF-8 locale (Qt 6.8 says so at start without one).
  # In the check's own network where $netns names one.
  ${netns:+ip netns exec "$netns"} chroot --userspec="$user:$user" "$root" env -i \
    PATH=/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin:/usr/games \
    HOME="$home" LANG=C.UTF-8 DEBIAN_FRONTEND=noninteractive DISPLAY="${display:-}" "$@"
}
# Waits up to `tenths` tenths of a second for a window of that title on the display.
window_up() {
  local title=$1 tenths=$2
  for _ in $(seq "$tenths"); do
    xwininfo -display "$display" -root -tree 2>/dev/null | grep -q "\"$title\"" && return 0
    sleep 0.1
  done
  return 1
}

# Every test of a build in the root, from CTest's log: a line "passed", "failed" or
# "skipped" and the name for each test, then a line "skip", the name and the reason for
# each case skipped (GoogleTest's line after "Skipped", or the line that matched a desktop
# test's SKIP_REGULAR_EXPRESSION). A case GoogleTest skipped inside a passing test counts.
test_results() {
  awk -v OFS='\t' '
    /^[0-9]+\/[0-9]+ Testing: / { name = $0; sub(/^[0-9]+\/[0-9]+ Testing: /, "", name); sub(/  # .*/, "", name)
                                  result = "failed"; why = ""; matched = ""; skips = 0; next }
    /^Output:$/ { output = 1; next }
    /^<end of output>$/ { output = 0; next }
    output && /: Skipped$/ { getline why; next }
    output && /^\[  SKIPPED \] .* \([0-9]+ ms\)$/ {
      c = $0; sub(/^\[  SKIPPED \] /, "", c); sub(/ \([0-9]+ ms\)$/, "", c)
      skipped[++skips] = c; reason[skips] = why == "" ? "(no reason given)" : why; why = ""; next }
    output && /no (X desktop|window manager): / { matched = $0 }
    output { next }
    /^Test Passed\.$/ { result = "passed" }
    /^Skip regular expression found in output/ { result = "skipped" }
    /^".*" end time: / {
      print result, name
      for (i = 1; i <= skips; i++) print "skip", skipped[i], reason[i]
      if (result == "skipped" && skips == 0) print "skip", name, matched == "" ? "(no reason given)" : matched
    }' "$1"
}
# What this machine itself lacks of what a skip's reason names, or nothing where it has it.
host_lacks() {
  local probe
  case $1 in
    *namespace*|*unshare*)
      unshare --net --mount --uts --pid --fork --mount-proc true 2>/dev/null || echo "unshare refused here too" ;;
    *"file capabilit"*)
      probe=$(mktemp "$root/tmp/capability.XXXXXX")
      setcap cap_net_bind_service=+ep "$probe" 2>/dev/null || echo "this file system holds none either"
      rm -f "$probe" ;;
  esac
}
# Per build of the test command: how many tests ran and passed, which failed, and which
# skipped and why. A skip for want of what this machine has (a test that could have run
# there) is counted in $could_have_run.
could_have_run=0
test_summary() {
  local build=$1 log="$root/root/zorbex/$1/Testing/Temporary/LastTest.log" results lacks
  [ -f "$log" ] || { echo "   $build: no test ran"; return; }
  results=$(test_results "$log")
  local passed failed skipped
  passed=$(grep -c '^passed' <<<"$results")
  failed=$(grep -c '^failed' <<<"$results")
  skipped=$(grep -c '^skipped' <<<"$results")
  echo "   $build: $((passed + failed)) tests ran, $passed passed, $failed failed, $skipped skipped"
  grep '^failed' <<<"$results" | cut -f2 | sed 's/^/      failed: /'
  while IFS=$'\t' read -r _ name why; do
    lacks=$(host_lacks "$why")
    if [ -n "$lacks" ]; then
      echo "      skipped: $name: $why (this machine cannot either: $lacks)"
    else
      echo "      skipped: $name: $why (this machine could run it)"
      could_have_run=$((could_have_run + 1))
    fi
  done < <(grep $'^skip\t' <<<"$results")
}

# A display that the server chose free itself: another check or a desktop may hold one.
chosen=$(mktemp)
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$chosen" >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 50); do [ -s "$chosen" ] && break; sleep 0.1; done
display=:$(tr -dc 0-9 <"$chosen")
rm -f "$chosen"
[ "$display" != ":" ] || fail "Xvfb chose no display"
for _ in $(seq 50); do [ -S "/tmp/.X11-unix/X${display#:}" ] && break; sleep 0.1; done
export DISPLAY=$display

if [ -z "$deb" ]; then
  echo "== $release: a fresh root with git, and this project cloned into it"
  start=$(now)
  make_root
  git bundle create "$root/tmp/zorbex.bundle" HEAD >/dev/null 2>&1 || fail "git bundle"
  in_root git -c advice.detachedHead=false -c init.defaultBranch=main clone -q /tmp/zorbex.bundle /root/zorbex || fail "git clone"
  took "$start"
  readme=$root
  echo "== $release: the README's test command, bash scripts/test.sh"
  start=$(now)
  in_root bash -c 'cd /root/zorbex && timeout 3600 bash scripts/test.sh' >"$root/tmp/test.log" 2>&1
  tested=$?
  grep -E "tests passed|no finding|lintian|== " "$root/tmp/test.log" | grep -vE "^(Selecting|Preparing|Unpacking|Setting up) " | sed "s/^/   /"
  for build in build build-asan; do test_summary "$build"; done
  took "$start"
  if [ "$tested" -ne 0 ]; then
    cp "$root/tmp/test.log" "$root-test.log"
    tail -30 "$root/tmp/test.log"
    fail "the test command (its output: $root-test.log)"
  fi
  [ "$could_have_run" -eq 0 ] || fail "$could_have_run skips of tests that could have run in the root"
  echo "== $release: the README's run command, bash scripts/run.sh, until its window shows"
  start=$(now)
  in_root bash -c 'cd /root/zorbex && exec bash scripts/run.sh' >"$root/tmp/run.log" 2>&1 &
  pids+=($!)
  window_up "Zorbex - Player 1" 6000 || { tail -10 "$root/tmp/run.log"; fail "no window \"Zorbex - Player 1\""; }
  echo "   its window \"Zorbex - Player 1\" is up"
  kill "${pids[-1]}" 2>/dev/null  # the run command ends in the game itself
  took "$start"
  echo "== $release: the package, built there with bash scripts/package.sh"
  start=$(now)
  in_root bash -c 'cd /root/zorbex && timeout 1800 bash scripts/package.sh' >"$root/tmp/package.log" 2>&1 \
    || { tail -20 "$root/tmp/package.log"; fail "bash scripts/package.sh"; }
  sed 's/^/   /' "$root/tmp/package.log" | grep -E "kB|Depends|lintian|manual|validat"
  deb=$(ls "$readme"/root/zorbex/build-package/zorbex_*.deb)
  took "$start"
fi

echo "== $release: $(basename "$deb") installed into a fresh root with apt-get, recommended packages left out"
start=$(now)
make_root
cp "$deb" "$root/tmp/"
before=$(in_root dpkg-query -W -f='${Package}\n' | wc -l)
in_root apt-get update -qq || fail "apt-get update"
in_root apt-get install -y -qq --no-install-recommends "/tmp/$(basename "$deb")" \
  >"$root/tmp/install.log" 2>&1 || { tail -5 "$root/tmp/install.log"; fail "apt-get install"; }
grep -i "zorbex:" "$root/tmp/install.log" | sed 's/^/   /'
after=$(in_root dpkg-query -W -f='${Package}\n' | wc -l)
echo "   $((after - before)) packages installed with it"
[ -x "$root/usr/games/zorbex" ] || fail "no /usr/games/zorbex"
took "$start"

echo "== $release: what the package installed, through this release's own validators"
start=$(now)
in_root apt-get install -y -qq --no-install-recommends appstream desktop-file-utils >"$root/tmp/validators.log" 2>&1 \
  || { tail -5 "$root/tmp/validators.log"; fail "apt-get install appstream desktop-file-utils"; }
cp scripts/validate_appstream.sh "$root/tmp/"
in_root desktop-file-validate /usr/share/applications/io.github.zorbex.zorbex.desktop || fail "desktop-file-validate"
in_root bash /tmp/validate_appstream.sh /usr/share/metainfo/io.github.zorbex.zorbex.metainfo.xml 2>&1 \
  | sed 's/^/   /'
[ "${PIPESTATUS[0]}" -eq 0 ] || fail "appstreamcli validate"
took "$start"

echo "== $release: the installed game, started by an ordinary user, hosts The Barracks"
# In a network of its own: port 1008 of this machine may be another program's.
netns=zorbex-fresh-$$
ip netns add "$netns" || fail "ip netns add"
ip netns exec "$netns" ip link set lo up
in_net() { ip netns exec "$netns" "$@"; }
in_root as player zorbex >"$root/tmp/zorbex.log" 2>&1 &
pids+=($!)
window_up "Zorbex - Player 1" 300 || { cat "$root/tmp/zorbex.log"; fail "no window \"Zorbex - Player 1\""; }
echo "   its window \"Zorbex - Player 1\" is up"
# "net" on the field, then Host! in the dialog, where the window system put them.
# Without a window manager the windows open one over the other at the screen's corner:
# each is raised before it is clicked. The game chooses its zoom from the screen: a place
# is given as designed (both windows are 312 pixels wide at zoom 1) and clicked at the
# factor that the window's width shows.
click() {  # title x y
  local w width zoom
  w=$(xdotool search --sync --onlyvisible --name "^$1\$" | head -1)
  width=$(xdotool getwindowgeometry "$w" | awk '/Geometry:/ {split($2, size, "x"); print size[1]}')
  zoom=$(( (width + 156) / 312 ))
  [ "$zoom" -ge 1 ] || zoom=1
  xdotool windowraise "$w"
  sleep 0.3
  xdotool mousemove --window "$w" $(( $2 * zoom )) $(( $3 * zoom )) click 1
}
click "Zorbex - Player 1" 292 200
window_up "Zorbex - net game" 50 || fail "no net game dialog after a click on \"net\""
click "Zorbex - net game" 152 112
window_up "The Barracks Server" 50 || fail "no window \"The Barracks Server\" after Host!"
for _ in $(seq 50); do in_net ss -ltnH 'sport = :1008' | grep -q . && break; sleep 0.1; done
in_net ss -ltnH 'sport = :1008' | grep -q . || fail "nothing listens on port 1008"
echo "   The Barracks are open and port 1008 listens"
sleep 0.5
# A box carries the program's title (Qt's own 1x1 leader window has it too, but no class).
if xwininfo -display "$display" -root -tree 2>/dev/null | grep -qE '^ +0x[0-9a-f]+ "zorbex": \("zorbex"'; then
  fail "a box opened"
fi
echo "   no box"
warnings=$(grep -v "XDG_RUNTIME_DIR" "$root/tmp/zorbex.log")
[ -z "$warnings" ] || { echo "$warnings"; fail "the game printed warnings"; }
echo "   nothing printed at start"

echo "== $release: remove the package"
kill "${pids[-1]}" 2>/dev/null
in_root apt-get purge -y -qq zorbex >/dev/null 2>&1 || fail "apt-get purge"
in_root dpkg-query -W zorbex >/dev/null 2>&1 && fail "zorbex is still installed"
[ -e "$root/usr/games/zorbex" ] && fail "/usr/games/zorbex is still there"
left=$(find "$root/usr/share" -name '*zorbex*' | head -3)
[ -z "$left" ] || fail "left behind: $left"
echo "fresh-root check passed ($release)"
