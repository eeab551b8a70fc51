#!/usr/bin/env bash
# Installs the Debian packages of scripts/packages.txt that a command needs and that are
# missing. With nothing missing it needs no root. Installing needs root: as a user it
# goes through sudo; where there is no sudo it names what is missing and the command
# to run as root, and exits 1.
#
# Usage: scripts/install-packages.sh run|test|fuzz|help|check|package
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
command=${1:-}

# What each command installs: the packages marked with any of these names.
case "$command" in
    run) marks=(run) ;;
    test | fuzz | help) marks=(run "$command") ;;
    check | package) marks=("$command") ;;
    *)
        echo "Usage: scripts/install-packages.sh run|test|fuzz|help|check|package" >&2
        exit 2 ;;
esac

missing=()
while read -r package needed_by _; do
    case "$package" in '' | '#'*) continue ;; esac
    for mark in "${marks[@]}"; do
        if [[ ",$needed_by," == *",$mark,"* ]]; then
            if [ "$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null)" != "install ok installed" ]; then
                missing+=("$package")
            fi
            break
        fi
    done
done < "$root/scripts/packages.txt"
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
    as_root=()
elif command -v sudo >/dev/null; then
    as_root=(sudo)
else
    cat >&2 <<EOF
These Debian packages are missing: ${missing[*]}
Installing them needs root, and there is no sudo here. Run the install step as root
first, in $root:

    su -c './scripts/install-packages.sh $command'

then this command again.
EOF
    exit 1
fi
echo "Installing: ${missing[*]}"
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
