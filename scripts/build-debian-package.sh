#!/usr/bin/env bash
# Builds the Debian package twice from copies of this checkout and checks it: the two builds
# give the same bytes, lintian at --pedantic finds nothing, both programs carry the hardening
# flags, and the AppStream file passes both validators. Installs the packaging tools
# (scripts/install-packages.sh package) and the package's Build-Depends first (as root, or
# through sudo).
#
#   scripts/build-debian-package.sh [OUTPUT_FOLDER]
#
# OUTPUT_FOLDER (default: build-debian/ in the checkout) receives the two builds, each in a
# folder of its own: the source package (.dsc, .tar.xz), the .deb files and the .changes.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
out=$(realpath -m "${1:-$root/build-debian}")

# The packaging tools, then the Build-Depends of debian/control.
"$root/scripts/install-packages.sh" package
if ! (cd "$root" && dpkg-checkbuilddeps > /dev/null 2>&1); then
    echo "== Installing the Build-Depends"
    as_root=()
    [ "$(id -u)" -eq 0 ] || as_root=(sudo)
    "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
    "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get build-dep -y -qq --no-install-recommends "$root"
fi

version=$(dpkg-parsechangelog -l "$root/debian/changelog" -S Version)
arch=$(dpkg-architecture -q DEB_HOST_ARCH)
deb="tessellary_${version}_${arch}.deb"

# A copy of what git holds or would hold (committed and new files, nothing it ignores), so
# that no build folder or stray file of the checkout reaches the package. The two copies
# lie at different paths and the second one's files are newer, so that neither a build
# path nor a file time can slip into the package unnoticed.
rm -rf "$out"
copy_checkout() {
    mkdir -p "$1"
    (cd "$root" && git ls-files -z --cached --others --exclude-standard) |
        (cd "$root" && tar --null --files-from=- --create --file=-) | tar --extract --file=- --directory="$1"
}
build() {
    local folder=$1 log=$2
    echo "== Building in $folder"
    if ! (cd "$folder" && dpkg-buildpackage -us -uc) > "$log" 2>&1; then
        tail -n 40 "$log"
        echo "The build failed; its log: $log" >&2
        exit 1
    fi
}
copy_checkout "$out/first/tessellary"
build "$out/first/tessellary" "$out/first/build.log"
copy_checkout "$out/second/elsewhere/tessellary"
find "$out/second/elsewhere/tessellary" -exec touch {} +
build "$out/second/elsewhere/tessellary" "$out/second/elsewhere/build.log"
first="$out/first"
second="$out/second/elsewhere"

results=()
record() { results+=("$(printf '%-5s %s' "$1" "$2")"); }

echo "== Comparing the two builds"
same=yes
for file in "$first"/*.deb; do
    name=$(basename "$file")
    sha256sum "$file" "$second/$name" | sed "s|$out/||"
    cmp -s "$file" "$second/$name" || same=no
done
if [ "$same" = yes ]; then record PASS "two builds give the same .deb bytes"; else record FAIL "the two builds differ"; fi

echo "== lintian --pedantic"
lintian_log="$out/lintian.txt"
# The .changes names the source package and both .deb files. Lintian warns root on
# standard error; its tags come on standard output.
lintian --pedantic --info "$first/tessellary_${version}_${arch}.changes" > "$lintian_log" \
    2> >(grep -v 'running with root privileges' >&2) || true
cat "$lintian_log"
if [ -s "$lintian_log" ]; then record FAIL "lintian --pedantic: $(wc -l < "$lintian_log") tags"; else record PASS "lintian --pedantic: no tags on the .deb files, the .changes and the .dsc"; fi

echo "== hardening-check"
unpacked="$out/unpacked"
dpkg-deb --extract "$first/$deb" "$unpacked"
# Control-flow protection cannot be had on Debian 12: its C library's start files carry no
# CET marks, so the linker marks no program (none of Debian's own either). Every other
# check is required.
if hardening-check --nocfprotection "$unpacked/usr/bin/tessellary" "$unpacked/usr/bin/tessellary-cli"; then
    record PASS "hardening-check: PIE, stack protector, fortify, relro, BIND_NOW in both programs"
else
    record FAIL "hardening-check"
fi

echo "== AppStream"
metainfo="$unpacked/usr/share/metainfo/io.github.tessellary.tessellary.metainfo.xml"
if appstreamcli validate --pedantic --no-net "$metainfo"; then record PASS "appstreamcli validate --pedantic"; else record FAIL "appstreamcli validate --pedantic"; fi
if appstream-util validate-relax --nonet "$metainfo"; then record PASS "appstream-util validate-relax"; else record FAIL "appstream-util validate-relax"; fi

echo
echo "== Result ($out)"
printf '%s\n' "${results[@]}"
! printf '%s\n' "${results[@]}" | grep -q '^FAIL'
