#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# One D-Bus session for the tests that need the desktop's services: an unlocked Secret
# Service (gnome-keyring) and GVfs (gvfsd, with gvfsd-fuse publishing mounts as folders under
# <runtime>/gvfs). Tests join it through SESSION_BUS and SESSION_RUNTIME_DIR. The daemons have
# their own home under <state>/session, resolve names through loopback only and never send a
# NetBIOS broadcast. See tests/servers/services.
set -euo pipefail
action=$1
state=$2
dir=$state/session

stop_pid() {
  local f=$dir/$1.pid
  [ -f "$f" ] || return 0
  kill "$(cat "$f")" 2>/dev/null || true
  for _ in $(seq 50); do
    kill -0 "$(cat "$f")" 2>/dev/null || break
    sleep 0.1
  done
  rm -f "$f"
}

wait_for_name() {
  for _ in $(seq 100); do
    if dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
      org.freedesktop.DBus.NameHasOwner "string:$1" 2>/dev/null | grep -q 'boolean true'; then
      return 0
    fi
    sleep 0.1
  done
  echo "session: $1 did not appear on the bus" >&2
  return 1
}

case "$action" in
  start)
    mkdir -p "$dir"/{home/.smb,config,data,cache,runtime/gvfs}
    chmod 0700 "$dir/runtime"
    export HOME=$dir/home XDG_CONFIG_HOME=$dir/config XDG_DATA_HOME=$dir/data \
      XDG_CACHE_HOME=$dir/cache XDG_RUNTIME_DIR=$dir/runtime
    # No udisks, MTP or cloud volume monitors: only the mounts the tests make.
    export GVFS_REMOTE_VOLUME_MONITOR_IGNORE=1
    unset DBUS_SESSION_BUS_ADDRESS DISPLAY WAYLAND_DISPLAY
    printf '[global]\n  name resolve order = host\n  disable netbios = yes\n  client use kerberos = off\n' \
      >"$HOME/.smb/smb.conf"
    printf 'nameserver 127.0.0.1\n' >"$dir/resolv.conf"

    bus=unix:path=$dir/bus
    dbus-daemon --config-file=/usr/share/dbus-1/session.conf --fork --address="$bus" \
      --print-pid >"$dir/dbus.pid"
    export DBUS_SESSION_BUS_ADDRESS=$bus

    # --unlock reads the login keyring's password from standard input and creates the keyring.
    printf 'tandro-test-keyring' | gnome-keyring-daemon --foreground --unlock --components=secrets \
      >"$dir/keyring.log" 2>&1 &
    echo $! >"$dir/keyring.pid"
    wait_for_name org.freedesktop.secrets

    # The backends gvfsd spawns inherit its namespace: their resolver only knows loopback.
    unshare -m sh -c 'mount --bind "$1/resolv.conf" /etc/resolv.conf && exec /usr/libexec/gvfsd --no-fuse' \
      sh "$dir" >"$dir/gvfsd.log" 2>&1 &
    echo $! >"$dir/gvfsd.pid"
    wait_for_name org.gtk.vfs.Daemon

    # The FUSE folder must be visible to the tests, so gvfsd-fuse runs in the common namespace.
    /usr/libexec/gvfsd-fuse "$XDG_RUNTIME_DIR/gvfs" -f >"$dir/fuse.log" 2>&1 &
    echo $! >"$dir/fuse.pid"
    for _ in $(seq 100); do
      if grep -q " $XDG_RUNTIME_DIR/gvfs " /proc/self/mountinfo; then
        {
          echo "SESSION_BUS=$bus"
          echo "SESSION_RUNTIME_DIR=$XDG_RUNTIME_DIR"
          echo "SESSION_GVFS=$XDG_RUNTIME_DIR/gvfs"
        } >>"$state/env"
        exit 0
      fi
      sleep 0.1
    done
    echo "session: gvfsd-fuse did not mount; its log:" >&2
    cat "$dir/fuse.log" >&2 || true
    exit 1
    ;;
  stop)
    stop_pid fuse
    grep -q " $dir/runtime/gvfs " /proc/self/mountinfo && fusermount3 -u -z "$dir/runtime/gvfs" 2>/dev/null || true
    stop_pid gvfsd
    stop_pid keyring
    # The backends and activated helpers leave when their bus goes away.
    stop_pid dbus
    ;;
esac
