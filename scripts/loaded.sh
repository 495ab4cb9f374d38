#!/usr/bin/env bash
# Runs a command on a loaded machine: twice as many busy processes as
# processors (or BUSY of them) spin beside it for as long as it runs, at the
# same priority, so that tests meet the scheduling a busy machine gives them.
# Ends with the command's status; Ctrl-C or SIGTERM ends the command too.
#   scripts/loaded.sh COMMAND [ARGUMENT...]
#   BUSY=30 scripts/loaded.sh bash scripts/test.sh
set -uo pipefail
busy=${BUSY:-$(($(nproc) * 2))}
pids=()
command_pid=""
stop_load() { kill "${pids[@]}" 2>/dev/null; wait "${pids[@]}" 2>/dev/null; }
# The command runs in the background, so that a signal reaches this script
# at once, not when the command has ended; it is passed on as SIGTERM (a
# background command ignores SIGINT).
stop_command() {
  [ -n "$command_pid" ] && kill -TERM "$command_pid" 2>/dev/null && wait "$command_pid"
  exit "$1"
}
trap stop_load EXIT
trap 'stop_command 130' INT
trap 'stop_command 143' TERM
for _ in $(seq "$busy"); do
  bash -c 'while :; do :; done' &
  pids+=($!)
done
echo "loaded.sh: $busy busy processes on $(nproc) processors" >&2
"$@" &
command_pid=$!
wait "$command_pid"
