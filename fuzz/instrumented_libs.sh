#!/bin/sh
# Builds the libraries behind the decoders the codec calls - libpng (Qt's PNG reader),
# libjpeg-turbo (Qt's JPEG plug-in) and libtiff (Qt's TIFF plug-in) - from Debian's own
# sources, with the fuzzer's coverage instrumentation and AddressSanitizer, into
# build-fuzz/libs/lib. run_fuzz.sh puts that folder ahead of the system's, so Qt's
# plug-ins load these copies and the fuzzer is steered by, and checks, their code.
# Needs root (to add the Debian source lists) and the build tools of packages.txt.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
out="$root/build-fuzz/libs"
src="$root/build-fuzz/libs-src"
flags="-O1 -g -fno-omit-frame-pointer -fsanitize=address,fuzzer-no-link"

if ! grep -rqs '^Types: deb-src' /etc/apt/sources.list.d/ && ! grep -qs '^deb-src' /etc/apt/sources.list; then
  sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources \
    > /etc/apt/sources.list.d/debian-src.sources
  apt-get update -qq
fi
mkdir -p "$src" "$out"
cd "$src"
# The newest source a mirror still serves: the lists may name an update the mirror has
# not got, so each listed version is tried, newest first.
for package in libpng1.6 libjpeg-turbo tiff; do
  ls -d "$package"-*/ >/dev/null 2>&1 && continue
  for version in $(apt-cache showsrc "$package" | sed -n 's/^Version: //p' | sort -rV); do
    apt-get source -qq "$package=$version" >/dev/null 2>&1 && break
  done
  ls -d "$package"-*/ >/dev/null
done

export CC=clang CFLAGS="$flags" LDFLAGS="-fsanitize=address"
(cd libpng1.6-*/ && ./configure -q --prefix="$out" --disable-static && make -j2 -s && make -s install)
(cd libjpeg-turbo-*/ && cmake -S . -B build -G Ninja -DENABLE_STATIC=OFF -DWITH_SIMD=OFF -DWITH_TURBOJPEG=OFF \
   >/dev/null && ninja -C build -j2 jpeg >/dev/null && cp -a build/libjpeg.so* "$out/lib/")
(cd tiff-*/ && cmake -S . -B build -G Ninja -Dtiff-tools=OFF -Dtiff-tests=OFF -Dtiff-contrib=OFF -Dtiff-docs=OFF \
   -Dcxx=OFF -Dwebp=OFF -Dzstd=OFF -Dlzma=OFF -Djbig=OFF -Dlibdeflate=OFF -Dlerc=OFF >/dev/null \
   && ninja -C build -j2 tiff >/dev/null && cp -a build/libtiff/libtiff.so* "$out/lib/")
ls "$out/lib"
