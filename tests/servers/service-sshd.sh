#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# OpenSSH sshd for the SFTP tests: 127.0.0.1 and a free high port, its own host key and
# config under <state>/sshd, and a test user with a password (holding a double quote and
# a backslash, which exercises the quoting) and a key. See tests/servers/services.
set -euo pipefail
action=$1
state=$2
dir=$state/sshd
here=$(cd "$(dirname "$0")" && pwd)

user=tandrosftp
# A double quote, a backslash and a space: every quoting layer has to get them right.
password='Se"cret\ pass'

case "$action" in
  start)
    mkdir -p "$dir" /run/sshd
    chmod 0755 "$dir"
    if ! id "$user" >/dev/null 2>&1; then
      useradd -m -s /bin/bash "$user"
    fi
    printf '%s:%s\n' "$user" "$password" | chpasswd
    home=$(getent passwd "$user" | cut -d: -f6)
    ssh-keygen -q -t ed25519 -N '' -f "$dir/host_ed25519" -C tandro-test-host
    ssh-keygen -q -t ed25519 -N '' -f "$dir/client_ed25519" -C tandro-test-client
    # Read by sshd with the user's rights, so it must be world-readable.
    install -m 0644 "$dir/client_ed25519.pub" "$dir/authorized_keys"
    port=$("$here/freeport")
    cat >"$dir/sshd_config" <<CFG
Port $port
ListenAddress 127.0.0.1
HostKey $dir/host_ed25519
PidFile $dir/sshd.pid
AuthorizedKeysFile $dir/authorized_keys
PasswordAuthentication yes
PubkeyAuthentication yes
KbdInteractiveAuthentication no
UsePAM yes
PermitRootLogin no
AllowUsers $user
Subsystem sftp internal-sftp
StrictModes no
MaxStartups 100:30:200
MaxSessions 50
CFG
    /usr/sbin/sshd -f "$dir/sshd_config" -E "$dir/log"
    for _ in $(seq 100); do
      if ss -ltn "sport = :$port" | grep -q LISTEN; then
        {
          echo "SFTP_PORT=$port"
          echo "SFTP_USER=$user"
          echo "SFTP_PASSWORD=$password"
          echo "SFTP_HOME=$home"
          echo "SFTP_KEY=$dir/client_ed25519"
        } >>"$state/env"
        exit 0
      fi
      sleep 0.1
    done
    echo "sshd did not start; its log:" >&2
    cat "$dir/log" >&2 || true
    exit 1
    ;;
  stop)
    if [ -f "$dir/sshd.pid" ]; then
      kill "$(cat "$dir/sshd.pid")" 2>/dev/null || true
      rm -f "$dir/sshd.pid"
    fi
    ;;
esac
