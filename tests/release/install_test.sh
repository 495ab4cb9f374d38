#!/usr/bin/env bash
# `cmake --install` into a scratch prefix, which is then moved: the moved
# installation is complete and runs.
#   install_test.sh BUILD_DIR VERSION WITH_DOS(yes|no) WORK_DIR
set -euo pipefail
build=$1 version=$2 with_dos=$3 work=$4
rm -rf "$work"
mkdir -p "$work"
cmake --install "$build" --prefix "$work/prefix" > "$work/install.log"
mv "$work/prefix" "$work/moved"
exec bash "$(dirname "$0")/check_installed.sh" "$work/moved" "$version" "$with_dos" "$work"
