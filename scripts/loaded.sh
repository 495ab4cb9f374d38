#!/usr/bin/env bash
# Runs a command on a loaded machine: twice as many busy processes as
# processors (or BUSY of them) spin beside it for as long as it runs, at the
# same priority, so that tests meet the scheduling a busy machine gives them.
# Ends with the command's status.
#   scripts/loaded.sh COMMAND [ARGUMENT...]
#   BUSY=30 scripts/loaded.sh bash scripts/test.sh
set -uo pipefail
busy=${BUSY:-$(($(nproc) * 2))}
pids=()
stop_load() { kill "${pids[@]}" 2>/dev/null; wait "${pids[@]}" 2>/dev/null; }
trap stop_load EXIT
trap 'exit 130' INT TERM
for _ in $(seq "$busy"); do
  bash -c 'while :; do :; done' &
  pids+=($!)
done
echo "loaded.sh: $busy busy processes on $(nproc) processors" >&2
"$@"
