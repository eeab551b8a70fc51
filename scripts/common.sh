# Shared by run.sh, test.sh and build-help-file.sh. Each command installs what it needs
# (scripts/install-packages.sh) and sets the build options it wants, so switching between
# them in the one build folder works.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="$root/build"

# configure_project CMAKE-OPTION...: configures build/ as a Release build.
configure_project() {
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release "$@"
}
