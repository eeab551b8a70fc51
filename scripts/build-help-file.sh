#!/usr/bin/env bash
# Installs the help-file compiler (chmcmd, from fp-utils) and builds help.chm from
# resources/help/ into build/app/, beside the program; `cmake --install build` then
# installs it too. The program does not need it: its help window shows the same pages,
# compiled in. A build folder made here builds no tests, as run.sh's.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
"$root/scripts/install-packages.sh" help
fresh=()
[ -f "$build/CMakeCache.txt" ] || fresh=(-DTESSELLARY_BUILD_TESTS=OFF -DTESSELLARY_BUILD_BENCH=OFF)
configure_project -DTESSELLARY_BUILD_HELP_FILE=ON "${fresh[@]}"
cmake --build "$build" --target tessellary_resources
echo "Built $build/app/help.chm"
