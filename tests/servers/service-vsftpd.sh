#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Two vsftpd servers on 127.0.0.1 and free high ports, under <state>/vsftpd: plain FTP with
# a test user and anonymous read access, and FTPS (explicit TLS required, a self-signed
# certificate made here) for the same user. See tests/servers/services.
#
# Tests that need a server of their own (to count its logins, or to replace it by one with
# another certificate on the same port) start one more with
#   service-vsftpd.sh one <folder> <ftp|ftps> [port]
# which prints its port and keeps its pid in <folder>/<kind>.pid, its log (a line per login)
# in <folder>/<kind>.log; a folder without a certificate gets a new one.
set -euo pipefail
action=$1
state=$2
dir=$state/vsftpd
[ "$action" = one ] && dir=$state
here=$(cd "$(dirname "$0")" && pwd)
. "$here/test-users.sh"

user=tandroftp
password='Ftp"pass\ word'

config() {
  local name=$1 port=$2
  cat <<CFG
listen=YES
listen_ipv6=NO
listen_address=127.0.0.1
listen_port=$port
background=NO
local_enable=YES
write_enable=YES
local_umask=022
pasv_enable=YES
pasv_address=127.0.0.1
port_enable=YES
seccomp_sandbox=NO
secure_chroot_dir=/var/run/vsftpd/empty
pam_service_name=vsftpd
userlist_enable=NO
max_clients=200
max_per_ip=200
xferlog_enable=${log_logins:-NO}
# Hidden files are listed like any other: folders holding them must copy and delete whole.
force_dot_files=YES
vsftpd_log_file=$dir/$name.log
CFG
  if [ "$name" = ftp ] && [ "$action" = one ]; then
    echo "anonymous_enable=NO"
  elif [ "$name" = ftp ]; then
    echo "anonymous_enable=YES"
    echo "anon_root=$dir/anon"
    echo "no_anon_password=YES"
  else
    echo "anonymous_enable=NO"
    echo "ssl_enable=YES"
    echo "rsa_cert_file=$dir/cert.pem"
    echo "rsa_private_key_file=$dir/key.pem"
    echo "force_local_logins_ssl=YES"
    echo "force_local_data_ssl=YES"
    echo "require_ssl_reuse=NO"
  fi
}

# Starts one server in the foreground of its own process, so its pid is ours to stop, and
# prints its port. vsftpd reports start-up errors on file descriptor 0: a file we can read.
# Another checkout may take the free port first: then it tries another one.
launch() {
  local name=$1 wanted=${2:-} port pid
  for _ in 1 2 3; do
    port=${wanted:-$("$here/freeport")}
    config "$name" "$port" >"$dir/$name.conf"
    : >"$dir/$name.fd0"
    /usr/sbin/vsftpd "$dir/$name.conf" <>"$dir/$name.fd0" >>"$dir/$name.out" 2>&1 &
    pid=$!
    echo "$pid" >"$dir/$name.pid"
    for _ in $(seq 100); do
      if ss -ltn "sport = :$port" | grep -q LISTEN; then
        echo "$port"
        return 0
      fi
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
    kill "$pid" 2>/dev/null || true
    [ -n "$wanted" ] && break
  done
  echo "vsftpd ($name) did not start:" >&2
  cat "$dir/$name.fd0" "$dir/$name.out" >&2 || true
  return 1
}

new_certificate() {
  openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=127.0.0.1 \
    -keyout "$dir/key.pem" -out "$dir/cert.pem" >/dev/null 2>&1
  chmod 0600 "$dir/key.pem"
}

case "$action" in
  one)
    kind=$3
    mkdir -p "$dir" /var/run/vsftpd/empty
    [ -f "$dir/cert.pem" ] || new_certificate
    log_logins=YES
    launch "$kind" "${4:-}"
    ;;
  start)
    mkdir -p "$dir/anon/pub" /var/run/vsftpd/empty
    chmod 0755 "$dir" "$dir/anon" "$dir/anon/pub"
    # vsftpd's anonymous logins run as "ftp" (the package normally creates it).
    id ftp >/dev/null 2>&1 || useradd -r -d /srv/ftp -s /usr/sbin/nologin ftp
    ensure_test_user "$user" "$password"
    home=$(getent passwd "$user" | cut -d: -f6)
    printf 'hello from the anonymous server\n' >"$dir/anon/pub/readme.txt"
    new_certificate
    ftp_port=$(launch ftp)
    ftps_port=$(launch ftps)
    {
      echo "FTP_PORT=$ftp_port"
      echo "FTPS_PORT=$ftps_port"
      echo "FTP_USER=$user"
      echo "FTP_PASSWORD=$password"
      echo "FTP_HOME=$home"
      echo "FTP_ANON_ROOT=$dir/anon"
      echo "FTPS_CERT=$dir/cert.pem"
    } >>"$state/env"
    ;;
  stop)
    for name in ftp ftps; do
      if [ -f "$dir/$name.pid" ]; then
        kill "$(cat "$dir/$name.pid")" 2>/dev/null || true
        rm -f "$dir/$name.pid"
      fi
    done
    ;;
esac
