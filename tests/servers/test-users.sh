# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by the service scripts: creates a test user when missing and sets its password.
# Checkouts may start their servers at the same moment, so the changes to the user database
# are serialised (and chpasswd retried: other tools take the shadow file's lock too).
ensure_test_user() {
  local name=$1 password=$2 attempt
  (
    flock 9
    id "$name" >/dev/null 2>&1 || useradd -m -s /bin/bash "$name"
    for attempt in 1 2 3 4 5; do
      printf '%s:%s\n' "$name" "$password" | chpasswd && exit 0
      sleep 0.5
    done
    exit 1
  ) 9>/tmp/tandro-test-users.lock
}
