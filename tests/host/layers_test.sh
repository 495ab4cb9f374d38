#!/usr/bin/env bash
# The host's folders include one another only as host/README.md orders them:
# a folder may include those above it in the table, never one below. Every
# folder of the host is in the table.
#   layers_test.sh SOURCE_DIR
set -euo pipefail
cd "$1/host"
mapfile -t order < <(sed -n -E 's/^\| `([a-z_]+)\/` \|.*/\1/p' README.md)
[ "${#order[@]}" -gt 0 ] || { echo "host/README.md has no table of folders"; exit 1; }
declare -A rank
for i in "${!order[@]}"; do rank[${order[$i]}]=$i; done
faults=0
for folder in */; do
  folder=${folder%/}
  [ -n "${rank[$folder]+set}" ] || { echo "host/$folder/ is not in host/README.md's table"; faults=1; }
done
while IFS= read -r line; do
  file=${line%%:*}
  from=${file%%/*}
  to=$(sed -E 's/.*#include "host\/([a-z_]+)\/.*/\1/' <<< "$line")
  [ "$from" = "$to" ] && continue
  if [ -z "${rank[$to]+set}" ] || [ "${rank[$to]}" -gt "${rank[$from]}" ]; then
    echo "host/$file includes host/$to/, below host/$from/ in host/README.md's table"
    faults=1
  fi
done < <(grep -rn --include='*.cpp' --include='*.h' '#include "host/' . | sed 's|^\./||')
exit $faults
