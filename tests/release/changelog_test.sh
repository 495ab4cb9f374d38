#!/usr/bin/env bash
# The changes name the release being built: the first section of
# CHANGELOG.md is the project's version, and no section stands for changes
# that no version holds.
#   changelog_test.sh CHANGELOG VERSION
set -euo pipefail
changelog=$1 version=$2
failed=0
first=$(grep -m1 '^## ' "$changelog" || true)
[[ $first =~ ^##\ ${version//./\\.}($|\ ) ]] || { echo "FAIL: the first section is \"$first\", not $version"; failed=1; }
if grep -qi '^## .*unreleased' "$changelog"; then
  echo "FAIL: a section of changes that no version holds: $(grep -i '^## .*unreleased' "$changelog")"
  failed=1
fi
exit $failed
