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
. "$here/test-users.sh"

user=tandrosftp
# A double quote, a backslash and a space: every quoting layer has to get them right.
password='Se"cret\ pass'

write_config() {
  cat >"$dir/sshd_config" <<CFG
Port $1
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
}

running() {
  [ -f "$dir/sshd.pid" ] && kill -0 "$(cat "$dir/sshd.pid")" 2>/dev/null
}

case "$action" in
  start)
    mkdir -p "$dir" /run/sshd
    chmod 0755 "$dir"
    ensure_test_user "$user" "$password"
    home=$(getent passwd "$user" | cut -d: -f6)
    ssh-keygen -q -t ed25519 -N '' -f "$dir/host_ed25519" -C tandro-test-host
    ssh-keygen -q -t ed25519 -N '' -f "$dir/client_ed25519" -C tandro-test-client
    # Read by sshd with the user's rights, so it must be world-readable.
    install -m 0644 "$dir/client_ed25519.pub" "$dir/authorized_keys"
    # Another checkout may take the free port first: then try another one.
    for _ in 1 2 3; do
      port=$("$here/freeport")
      write_config "$port"
      rm -f "$dir/sshd.pid"
      /usr/sbin/sshd -f "$dir/sshd_config" -E "$dir/log" || continue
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
        running || break
      done
      running && kill "$(cat "$dir/sshd.pid")"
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
