#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The hostile FTP server (hostile-ftpd.py) on 127.0.0.1 and a free high port, under
# <state>/hostileftp: crafted listings for the tests of names, cycles and sizes a server may
# send. It logs every command it receives. See tests/servers/services.
set -euo pipefail
action=$1
state=$2
dir=$state/hostileftp
here=$(cd "$(dirname "$0")" && pwd)

case "$action" in
  start)
    mkdir -p "$dir"
    : >"$dir/commands.log"
    chmod 0666 "$dir/commands.log"
    for _ in 1 2 3; do
      port=$("$here/freeport")
      python3 "$here/hostile-ftpd.py" "$port" "$dir/commands.log" "$dir/victim.txt" >>"$dir/out" 2>&1 &
      pid=$!
      echo "$pid" >"$dir/pid"
      for _ in $(seq 100); do
        if ss -ltn "sport = :$port" | grep -q LISTEN; then
          {
            echo "HOSTILE_FTP_PORT=$port"
            echo "HOSTILE_FTP_LOG=$dir/commands.log"
            echo "HOSTILE_FTP_VICTIM=$dir/victim.txt"
          } >>"$state/env"
          exit 0
        fi
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
      done
      kill "$pid" 2>/dev/null || true
    done
    echo "hostile FTP server did not start:" >&2
    cat "$dir/out" >&2 || true
    exit 1
    ;;
  stop)
    if [ -f "$dir/pid" ]; then
      kill "$(cat "$dir/pid")" 2>/dev/null || true
      rm -f "$dir/pid"
    fi
    ;;
esac
