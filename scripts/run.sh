#!/usr/bin/env bash
# Installs what is missing, builds, and starts Tessellary.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
install_missing_packages
build_project
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "No display found: starting Tessellary under Xvfb, a virtual display nobody sees. End it with Ctrl+C."
    exec xvfb-run --auto-servernum --server-args="-screen 0 1280x800x24" "$build/app/tessellary" "$@"
fi
exec "$build/app/tessellary" "$@"
