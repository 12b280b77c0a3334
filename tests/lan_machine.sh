#!/bin/sh
# One machine of the local-network tests. Runs as the first process of fresh network,
# mount, UTS and PID namespaces (unshare --kill-child --mount-proc), so that everything it
# starts ends with it: its own /proc, its own /run with a system bus and, unless AVAHI=no, an
# Avahi daemon (AVAHI=refusing: one that publishes nothing for its clients).
#   lan_machine.sh NAME IPV4/PREFIX IPV6/PREFIX COMMAND...
# It says "ready" once its namespaces are set, waits for a line on its input (the driver
# has moved the end zbx0 of a veth pair in), starts the daemons, runs COMMAND on the rest
# of its input, says "ended CODE", and ends at the next line or at the end of its input.
set -eu
name=$1 ipv4=$2 ipv6=$3
shift 3
hostname "$name"
mount -t tmpfs -o mode=755 zorbex-run /run
mkdir -p /run/dbus /run/config
export XDG_CONFIG_HOME=/run/config
ip link set lo up
echo ready
read -r _
ip addr add "$ipv4" dev zbx0
ip -6 addr add "$ipv6" dev zbx0 nodad
ip link set zbx0 up
dbus-daemon --system --fork
if [ "${AVAHI:-yes}" = refusing ]; then
  # A daemon that publishes nothing for its clients.
  printf '[publish]\ndisable-user-service-publishing=yes\n' > /run/avahi-refusing.conf
  avahi-daemon --no-drop-root --no-chroot --daemonize --file=/run/avahi-refusing.conf
elif [ "${AVAHI:-yes}" != no ]; then
  avahi-daemon --no-drop-root --no-chroot --daemonize
fi
echo started
code=0
"$@" || code=$?
echo "ended $code"
read -r _ || true
