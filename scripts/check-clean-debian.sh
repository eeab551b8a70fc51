#!/usr/bin/env bash
# Runs the README's two set-up commands on a clean Debian 12, as a new user would: in a
# minimal chroot made by debootstrap, with a copy of this checkout (its committed and its
# untracked, not ignored files; no build folder).
#   1. As root: ./scripts/test.sh, then ./scripts/run.sh.
#   2. In another clean chroot, as a new user without sudo, in a copy of their own: each
#      command first tells the user to run the install step as root; root runs the step it
#      names; the user runs the command. run.sh comes first, so it is shown to need no
#      test package.
# run.sh starts the window under Xvfb and runs until stopped: it passes when the program's
# window is mapped and the program is still there some seconds later; then it is stopped.
# run.sh runs without a network (its packages are in by then), so that its display meets
# no other on this machine. Each step prints its time; test.sh its ctest summary.
#
# Usage (as root): scripts/check-clean-debian.sh
# TESSELLARY_CHECK_CACHE (default /var/cache/tessellary-clean-debian) keeps, between runs,
# the fresh base system as a tarball and the .debs apt downloaded, so a second run
# downloads nothing; the chroots are made under it and removed at the end, and every
# step's output is kept in its logs/ folder.
set -eEuo pipefail
trap 'echo "check-clean-debian.sh: stopped by a failing command at line $LINENO" >&2' ERR

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cache=${TESSELLARY_CHECK_CACHE:-/var/cache/tessellary-clean-debian}
mirror=http://deb.debian.org/debian
base="$cache/bookworm-minbase.tar"
debs="$cache/debs"
logs="$cache/logs/$(date +%Y%m%d-%H%M%S)"
user=tess
path=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin
window_wait=900 # seconds run.sh may take to build and show the window
window_stay=10  # seconds the window must then stay

if [ "$(id -u)" -ne 0 ]; then
    echo "check-clean-debian.sh makes chroots and needs root." >&2
    exit 1
fi
"$root/scripts/install-packages.sh" check
mkdir -p "$debs" "$logs"

# A signal may come while a step writes to its log: the cleanup speaks to the terminal.
exec 3>&1 4>&2
chroots=()
cleanup() {
    local dir
    exec >&3 2>&4
    for dir in "${chroots[@]}"; do
        stop_processes "$dir"
        unmount_all "$dir"
        if grep -q " $dir/" /proc/self/mounts; then
            echo "Still mounted under $dir; left in place." >&2
        else
            rm -rf --one-file-system "$dir"
        fi
    done
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# The processes whose root is the chroot: only this script starts any there.
chroot_processes() {
    local process
    for process in /proc/[0-9]*; do
        [ "$(readlink "$process/root" 2>/dev/null)" = "$1" ] && echo "${process#/proc/}"
    done
    return 0
}

stop_processes() {
    local left
    left=$(chroot_processes "$1")
    [ -z "$left" ] && return 0
    kill -TERM $left 2>/dev/null || true
    sleep 2
    left=$(chroot_processes "$1")
    [ -z "$left" ] || kill -KILL $left 2>/dev/null || true
}

unmount_all() {
    local mount
    awk -v dir="$1/" 'index($2, dir) == 1 { print $2 }' /proc/self/mounts | sort -r |
        while read -r mount; do umount "$mount" || umount -l "$mount"; done
}

elapsed() { echo "$(($(date +%s) - $1)) s"; }

# The installed packages of a chroot: how many, and their size.
installed() {
    chroot "$1" dpkg-query -W -f='${Installed-Size}\n' |
        awk '{ size += $1; count++ } END { printf "%d packages, %d MiB installed", count, size / 1024 }'
}

make_base() {
    [ -f "$base" ] && return 0
    local fresh="$cache/base.tmp" start
    start=$(date +%s)
    echo "Making the base system with debootstrap (once; kept in $base)"
    rm -rf --one-file-system "$fresh"
    debootstrap --variant=minbase --cache-dir="$debs" bookworm "$fresh" "$mirror" > "$logs/debootstrap.log" 2>&1 ||
        { tail -20 "$logs/debootstrap.log"; exit 1; }
    # As the installer sets it up: updates and security updates too.
    cat > "$fresh/etc/apt/sources.list" <<EOF
deb $mirror bookworm main
deb $mirror bookworm-updates main
deb http://deb.debian.org/debian-security bookworm-security main
EOF
    rm -f "$fresh"/var/cache/apt/archives/*.deb
    tar -C "$fresh" -cpf "$base.tmp" .
    mv "$base.tmp" "$base"
    rm -rf --one-file-system "$fresh"
    echo "Base system made in $(elapsed "$start")"
}

# new_chroot NAME: a clean chroot from the base, mounted, in $dir.
new_chroot() {
    dir="$cache/chroot-$1"
    if [ -e "$dir" ]; then
        unmount_all "$dir"
        rm -rf --one-file-system "$dir"
    fi
    mkdir -p "$dir"
    chroots+=("$dir")
    tar -C "$dir" -xpf "$base"
    cp /etc/resolv.conf "$dir/etc/resolv.conf"
    mount -t proc proc "$dir/proc"
    mount -t tmpfs -o mode=1777 tmpfs "$dir/tmp"
    mount -t tmpfs -o mode=1777 tmpfs "$dir/dev/shm"
    mkdir -p "$dir/dev/pts"
    mount -t devpts -o newinstance,ptmxmode=0666,mode=620 devpts "$dir/dev/pts"
    ln -sf pts/ptmx "$dir/dev/ptmx"
    mount --bind "$debs" "$dir/var/cache/apt/archives"
    echo "Clean chroot $1: $(installed "$dir")"
}

# copy_checkout DIR OWNER: the checkout's files, without build folders, into DIR of the chroot.
copy_checkout() {
    mkdir -p "$dir$1"
    (cd "$root" && git ls-files -z --cached --others --exclude-standard |
        while IFS= read -r -d '' file; do [ -e "$file" ] && printf '%s\0' "$file"; done |
        tar --null -T - -cf -) | tar -C "$dir$1" -xf -
    chroot "$dir" chown -R "$2:$2" "$1"
}

# as WHO FOLDER COMMAND...: runs COMMAND in the chroot as WHO (root or the user), in FOLDER,
# with a clean environment; started through the array `launcher` where the caller sets one.
# It is waited for in the background, so that a signal stops this script at once (bash
# runs a trap only once a command in the foreground has ended) and the cleanup ends it.
as() {
    local who=$1 folder=$2 home=/root as_user=()
    shift 2
    if [ "$who" != root ]; then
        as_user=(--userspec="$who:$who")
        home=/home/$who
    fi
    "${launcher[@]}" chroot "${as_user[@]}" "$dir" /usr/bin/env -i PATH="$path" HOME="$home" USER="$who" \
        LOGNAME="$who" TERM=dumb /bin/bash -c 'cd "$1" && shift && exec "$@"' bash "$folder" "$@" &
    wait $!
}
launcher=()

# step TITLE LOG WHO FOLDER COMMAND...: runs a step to its log; it must pass.
step() {
    local title=$1 log="$logs/$2" start status=0
    shift 2
    start=$(date +%s)
    as "$@" > "$log" 2>&1 || status=$?
    if [ $status -ne 0 ]; then
        echo "FAILED: $title (exit $status, $(elapsed "$start")); the end of $log:"
        tail -40 "$log"
        exit 1
    fi
    echo "$title: $(elapsed "$start")"
    grep -E '^[0-9]+% tests passed' "$log" || true
}

# told WHO FOLDER SCRIPT COMMAND: SCRIPT, run by a user without sudo on a machine that lacks
# packages, must stop with exit 1 and name the install step for COMMAND; root then runs it.
told() {
    local who=$1 folder=$2 script=$3 command=$4 log="$logs/told-$4.log" status=0 wanted
    as "$who" "$folder" "$script" > "$log" 2>&1 || status=$?
    wanted="su -c './scripts/install-packages.sh $command'"
    if [ $status -ne 1 ] || ! grep -qF "$wanted" "$log"; then
        echo "FAILED: $script as $who without sudo should stop with exit 1 and tell: $wanted (exit $status):"
        cat "$log"
        exit 1
    fi
    echo "$script as $who, packages missing: exit 1, told to run as root: $wanted"
    sed 's/^/    | /' "$log"
    step "  root runs ./scripts/install-packages.sh $command" "install-$command.log" \
        root "$folder" ./scripts/install-packages.sh "$command"
    echo "  now: $(installed "$dir")"
}

# x COMMAND...: runs an X client of this machine on the chroot's display, in its network.
x() {
    nsenter --net="/proc/$inside/ns/net" env DISPLAY="$display" XAUTHORITY="$auth" "$@"
}

# window WHO FOLDER: run.sh, without a network, must show the window and keep it; then it
# is stopped.
window() {
    local who=$1 folder=$2 log="$logs/run-$1.log" start job lock found="" shown
    local launcher=(setsid unshare --net) inside display auth
    start=$(date +%s)
    as "$who" "$folder" ./scripts/run.sh > "$log" 2>&1 &
    job=$!
    while [ $(($(date +%s) - start)) -lt $window_wait ] && kill -0 $job 2>/dev/null; do
        inside=$(chroot_processes "$dir" | head -1) || true
        lock=$(ls "$dir"/tmp/.X*-lock 2>/dev/null | head -1) || true
        auth=$(ls "$dir"/tmp/xvfb-run.*/Xauthority 2>/dev/null | head -1) || true
        if [ -n "$inside" ] && [ -n "$lock" ] && [ -n "$auth" ]; then
            display=${lock#"$dir"/tmp/.X}
            display=:${display%-lock}
            found=$(x xdotool search --onlyvisible --name '^Tessellary' 2>/dev/null | head -1) || true
            [ -n "$found" ] && break
        fi
        sleep 1
    done
    if [ -z "$found" ]; then
        echo "FAILED: run.sh as $who showed no window ($(elapsed "$start")); the end of $log:"
        tail -40 "$log"
        exit 1
    fi
    shown=$(elapsed "$start")
    sleep $window_stay
    if ! kill -0 $job 2>/dev/null ||
        ! x xdotool search --onlyvisible --name '^Tessellary' 2>/dev/null | grep -x "$found" >/dev/null; then
        echo "FAILED: run.sh as $who: the window went away within $window_stay s; the end of $log:"
        tail -40 "$log"
        exit 1
    fi
    echo "run.sh as $who: window \"$(x xdotool getwindowname "$found")\" mapped after $shown and still" \
        "there $window_stay s later; stopping it"
    stop_processes "$dir"
    wait $job 2>/dev/null || true
}

total=$(date +%s)
make_base

echo "== As root"
new_chroot root
copy_checkout /root/tessellary root
step "test.sh as root" test-root.log root /root/tessellary ./scripts/test.sh
echo "  now: $(installed "$dir")"
window root /root/tessellary

echo "== As a new user without sudo"
new_chroot user
if as root / sh -c 'command -v sudo'; then
    echo "FAILED: the clean chroot has sudo"
    exit 1
fi
as root / useradd --create-home --shell /bin/bash "$user"
copy_checkout "/home/$user/tessellary" "$user"
told "$user" "/home/$user/tessellary" ./scripts/run.sh run
window "$user" "/home/$user/tessellary"
told "$user" "/home/$user/tessellary" ./scripts/test.sh test
step "test.sh as $user" test-user.log "$user" "/home/$user/tessellary" ./scripts/test.sh

echo "All passed in $(elapsed "$total"); logs in $logs"
