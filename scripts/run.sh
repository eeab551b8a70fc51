#!/usr/bin/env bash
# Installs what is missing, builds, and starts Tessellary.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
install_missing_packages
build_project
exec "$build/app/tessellary" "$@"
