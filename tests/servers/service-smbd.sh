#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Samba smbd for the SMB tests: 127.0.0.1 and a free high port, NetBIOS off, its own
# config and every state folder under <state>/smbd. Shares: "public" (guest), "private"
# (only the test user), "Team Data" (guest, a name with a space), "Zálohy Disk" (guest: a
# type word and a two-byte letter in the name, type words in the comment). The test user's
# password holds ":", "@" and a space, which the URL and environment paths must carry whole.
# Client names "tandro user" and "tandro@corp" map to the test user. See tests/servers/services.
set -euo pipefail
action=$1
state=$2
dir=$state/smbd
here=$(cd "$(dirname "$0")" && pwd)

user=tandrosmb
password='Sm:b p@ss'

case "$action" in
  start)
    mkdir -p "$dir"/{private,state,cache,lock,pid,ncalrpc,log,varlog} \
      "$dir/shares/public" "$dir/shares/private" "$dir/shares/team" "$dir/shares/backup"
    # Guests act as nobody; the flow tests write into the shares.
    chmod 0777 "$dir"/shares/*
    chmod 0755 "$dir" "$dir/shares"
    if ! id "$user" >/dev/null 2>&1; then
      useradd -M -s /usr/sbin/nologin "$user"
    fi
    echo 'readme' >"$dir/shares/public/readme.txt"
    mkdir -p "$dir/shares/public/Docs/Inner"
    echo 'secret' >"$dir/shares/private/secret.txt"
    echo 'team' >"$dir/shares/team/plan.txt"
    chmod -R a+rwX "$dir/shares"
    printf '%s = "tandro user" tandro@corp\n' "$user" >"$dir/usermap"
    # Name resolution for a host through the resolver only; the server never asks the network.
    printf 'nameserver 127.0.0.1\n' >"$dir/resolv.conf"
    port=$("$here/freeport")
    cat >"$dir/smb.conf" <<CFG
[global]
  server role = standalone server
  smb ports = $port
  interfaces = 127.0.0.1
  bind interfaces only = yes
  disable netbios = yes
  map to guest = Bad User
  username map = $dir/usermap
  passdb backend = tdbsam:$dir/private/passdb.tdb
  private dir = $dir/private
  state directory = $dir/state
  cache directory = $dir/cache
  lock directory = $dir/lock
  pid directory = $dir/pid
  ncalrpc dir = $dir/ncalrpc
  log file = $dir/log/log.%m
  load printers = no
  printing = bsd
  printcap name = /dev/null
  disable spoolss = yes
  obey pam restrictions = no

[public]
  path = $dir/shares/public
  guest ok = yes
  read only = no

[private]
  path = $dir/shares/private
  valid users = $user
  access based share enum = yes
  guest ok = no
  read only = no

[Team Data]
  path = $dir/shares/team
  guest ok = yes
  read only = no

[Zálohy Disk]
  path = $dir/shares/backup
  comment = Printer Disk
  guest ok = yes
  read only = no
CFG
    printf '%s\n%s\n' "$password" "$password" | smbpasswd -c "$dir/smb.conf" -s -a "$user" >/dev/null
    # samba-dcerpcd logs to /var/log/samba whatever the config says: give it a folder of ours.
    unshare -m sh -c 'mount --bind "$1/varlog" /var/log/samba 2>/dev/null || { mkdir -p /var/log/samba && mount --bind "$1/varlog" /var/log/samba; }
      mount --bind "$1/resolv.conf" /etc/resolv.conf
      exec smbd -D -s "$1/smb.conf"' sh "$dir"
    for _ in $(seq 100); do
      if ss -ltn "sport = :$port" | grep -q LISTEN; then
        {
          echo "SMB_PORT=$port"
          echo "SMB_USER=$user"
          echo "SMB_PASSWORD=$password"
          echo "SMB_SHARES=$dir/shares"
        } >>"$state/env"
        exit 0
      fi
      sleep 0.1
    done
    echo "smbd did not start; its log:" >&2
    cat "$dir"/log/* >&2 || true
    exit 1
    ;;
  stop)
    for f in "$dir"/pid/*.pid; do
      [ -f "$f" ] || continue
      kill "$(cat "$f")" 2>/dev/null || true
      rm -f "$f"
    done
    ;;
esac
