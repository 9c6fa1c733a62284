#!/usr/bin/env bash
# quorvel-patrol over Telnet: a whole patrol against the simulated host's
# loopback Telnet front ends with 0, and a HOST:PORT it cannot take, or both
# lines at once, is a usage error (64).
#   TelnetPatrol.sh PATROL NIFSIM FIXTURE WORK
set -u
patrol=$1 sim=$2 fixture=$3 work=$4
rm -rf "$work"
mkdir -p "$work"
"$sim" --fixture "$fixture" --listen 127.0.0.1:0 --bound 60 >"$work/sim.out" 2>&1 &
sim_pid=$!
trap 'kill "$sim_pid" 2>/dev/null; wait "$sim_pid" 2>/dev/null; rm -rf "$work"' EXIT
endpoint=
for _ in $(seq 1 100); do
  endpoint=$(awk '$1 == "TELNET" { print $2 }' "$work/sim.out" | tail -n 1)
  [ -n "$endpoint" ] && break
  sleep 0.1
done
[ -n "$endpoint" ] || { echo "no TELNET line from the host" >&2; exit 1; }

export QUORVEL_PASSWORD=pw-1 QUORVEL_CONFIG_DIR=$work/config
for bad in "127.0.0.1" "127.0.0.1:" ":23" "127.0.0.1:0" "127.0.0.1:65536" "127.0.0.1:2x" "a b:23"; do
  "$patrol" --data "$work/data" --id ABC12345 --telnet "$bad" >/dev/null 2>&1
  status=$?
  [ "$status" -eq 64 ] || { echo "--telnet '$bad': exit $status, not 64" >&2; exit 1; }
done
"$patrol" --data "$work/data" --id ABC12345 --telnet "$endpoint" --device /dev/null >/dev/null 2>&1
status=$?
[ "$status" -eq 64 ] || { echo "--telnet with --device: exit $status, not 64" >&2; exit 1; }

"$patrol" --data "$work/data" --id ABC12345 --telnet "$endpoint" --timeout 10000 --idle 100 --bound 50 \
  >"$work/patrol.out" 2>&1
status=$?
if [ "$status" -ne 0 ]; then
  echo "the patrol over $endpoint ended with $status" >&2
  cat "$work/patrol.out" >&2
  exit 1
fi
grep -q "^result: 0$" "$work/patrol.out" || { cat "$work/patrol.out" >&2; exit 1; }
[ -f "$work/data/ABC12345/MAIL.SA0" ] || { echo "no received mail in the store" >&2; exit 1; }
exit 0
