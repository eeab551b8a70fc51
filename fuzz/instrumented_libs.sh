#!/bin/sh
# Builds the libraries behind the decoders the codec calls from Debian's sources of the
# installed versions, with the fuzzer's coverage instrumentation, AddressSanitizer and
# UndefinedBehaviorSanitizer, into build-fuzz/libs/lib:
#   libpng (Qt's PNG reader), libjpeg-turbo (Qt's JPEG plug-in), libtiff (Qt's TIFF
#   plug-in), GraphicsMagick (PCX, PCD, WMF, run-length BMP, the GIF writer), libUEMF
#   and libemf2svg (EMF).
# run_fuzz.sh puts that folder ahead of the system's, so Qt's plug-ins and the codec load
# these copies and the fuzzer is steered by, and checks, their code. Each library keeps
# the file name and soname of Debian's, so it stands in for it without relinking.
# build-fuzz/libs/SOURCES records, per library, the installed version and the source
# version it was built from.
#
# Not instrumented: libwmf (behind GraphicsMagick's WMF reader; the archive serves no
# source for it), Qt's own GIF and BMP readers and Qt SVG (inside Qt's libraries, which
# would have to be rebuilt whole). stb_image is compiled instrumented by fuzz/CMakeLists.txt.
#
# Needs root (to add the Debian source lists); installs the packages scripts/packages.txt
# marks for fuzzing.
# Usage: fuzz/instrumented_libs.sh [library...]   (default: all; names as in `all` below)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
out="$root/build-fuzz/libs"
src="$root/build-fuzz/libs-src"
all="png jpeg tiff uemf emf2svg graphicsmagick"
sanitizers="-fsanitize=address,undefined"
flags="-O1 -g -fno-omit-frame-pointer $sanitizers -fsanitize=fuzzer-no-link"

if ! grep -rqs '^Types: deb-src' /etc/apt/sources.list.d/ && ! grep -qs '^deb-src' /etc/apt/sources.list; then
  sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources \
    > /etc/apt/sources.list.d/debian-src.sources
  apt-get update -qq
fi
# clang, and what the libraries' own builds need: FreeType and fontconfig for libemf2svg
# and GraphicsMagick, bzip2 for GraphicsMagick, make, dpkg-source, ccache.
"$root/scripts/install-packages.sh" fuzz
mkdir -p "$src" "$out/lib"
cd "$src"

# Unpacks the source of the installed binary package $1 into $src/$2. The installed version is wanted; when the archive no longer serves it (a
# security update since replaced, or not yet mirrored), the newest served revision of
# the same upstream version stands in, and SOURCES says so.
fetch() {
  binary=$1 folder=$2
  set -- $(dpkg-query -W -f='${source:Package} ${source:Version}' "$binary")
  package=$1 installed=$2
  if [ ! -d "$folder" ]; then
    upstream=${installed#*:}
    upstream=${upstream%-*}
    used=""
    for version in "$installed" $(apt-cache showsrc "$package" | sed -n 's/^Version: //p' | sort -ruV); do
      case "${version#*:}" in "$upstream"-*) ;; *) continue ;; esac
      rm -rf "$folder.tmp" && mkdir "$folder.tmp"
      if (cd "$folder.tmp" && apt-get source -qq "$package=$version" >/dev/null 2>&1); then
        used=$version
        break
      fi
    done
    if [ -z "$used" ]; then
      echo "instrumented_libs.sh: the archive serves no source of $package $upstream" >&2
      exit 1
    fi
    mv "$(find "$folder.tmp" -mindepth 1 -maxdepth 1 -type d)" "$folder"
    rm -rf "$folder.tmp"
    sed -i "/^$binary /d" "$out/SOURCES" 2>/dev/null || true
    echo "$binary installed $installed, built from $package $used" >> "$out/SOURCES"
    [ "$used" = "$installed" ] || echo "instrumented_libs.sh: $package $installed is not served; built from $used" >&2
  fi
}

export CC=clang CXX=clang++ CFLAGS="$flags" CXXFLAGS="$flags" LDFLAGS="$sanitizers"
# Configure scripts run their test programs: a leak in one is no reason to fail it.
export ASAN_OPTIONS=detect_leaks=0
cmake_build() {
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=None -DCMAKE_C_COMPILER_LAUNCHER=ccache \
    -DCMAKE_CXX_COMPILER_LAUNCHER=ccache "$@" >/dev/null
}

build() {
  case "$1" in
  png)
    fetch libpng16-16 libpng && cd "$src/libpng"
    ./configure -q CC="ccache clang" --prefix="$out" --disable-static
    make -j2 -s && make -s install ;;
  jpeg)
    fetch libjpeg62-turbo libjpeg-turbo && cd "$src/libjpeg-turbo"
    cmake_build -DENABLE_STATIC=OFF -DWITH_SIMD=OFF -DWITH_TURBOJPEG=OFF
    ninja -C build -j2 jpeg >/dev/null && cp -a build/libjpeg.so* "$out/lib/" ;;
  tiff)
    fetch libtiff6 tiff && cd "$src/tiff"
    cmake_build -Dtiff-tools=OFF -Dtiff-tests=OFF -Dtiff-contrib=OFF -Dtiff-docs=OFF -Dcxx=OFF -Dwebp=OFF \
      -Dzstd=OFF -Dlzma=OFF -Djbig=OFF -Dlibdeflate=OFF -Dlerc=OFF
    ninja -C build -j2 tiff >/dev/null && cp -a build/libtiff/libtiff.so* "$out/lib/" ;;
  uemf)
    fetch libuemf0 libuemf && cd "$src/libuemf"
    cmake_build
    ninja -C build -j2 uemf >/dev/null && cp -a build/libuemf.so* "$out/lib/" ;;
  emf2svg)
    # Its CMakeLists.txt sets the C flags from the C++ flags, so both carry the instrumentation.
    fetch libemf2svg1 libemf2svg && cd "$src/libemf2svg"
    cmake_build -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags"
    ninja -C build -j2 emf2svg >/dev/null && cp -a build/libemf2svg.so* "$out/lib/" ;;
  graphicsmagick)
    # Configured as Debian configures it - coders inside the library, Q16 library names,
    # prefix /usr so that it reads the installed configuration files of the same version
    # - less the delegates the program never reaches, and without OpenMP, so that a run
    # is repeatable. The core and the coders the codec calls are instrumented; the other
    # coders, which the codec never reaches (it names the coder of every read), are
    # compiled plain, and the installed GraphicsMagick++ (a thin layer over the core) is
    # kept: that halves the build. Only the core library is copied; nothing goes to /usr.
    fetch libgraphicsmagick-q16-3 graphicsmagick && cd "$src/graphicsmagick"
    [ -f Makefile ] || ./configure -q --prefix=/usr CC="ccache clang" \
      --enable-shared --disable-static --without-modules --without-frozenpaths \
      --enable-quantum-library-names --with-quantum-depth=16 --disable-openmp --without-magick-plus-plus \
      --without-perl --without-x --without-dps --without-jxl --without-webp --without-zstd --without-lzma \
      --without-jbig --without-jp2 --without-heif --without-fpx --without-xml --without-trio --without-umem
    for object in $(grep -o 'coders/magick_libGraphicsMagick_la-[a-z0-9_]*\.lo' Makefile | sort -u); do
      case "$object" in *-bmp.lo | *-gif.lo | *-pcd.lo | *-pcx.lo | *-wmf.lo) continue ;; esac
      echo "$object: CFLAGS = -O1 -g"
    done > plain-coders.mk
    make -f Makefile -f plain-coders.mk -j2 -s magick/libGraphicsMagick.la
    cp -a magick/.libs/libGraphicsMagick-Q16.so* "$out/lib/" ;;
  *)
    echo "instrumented_libs.sh: no library named $1 (known: $all)" >&2
    exit 1 ;;
  esac
}

for library in ${*:-$all}; do
  (build "$library")
done
ls "$out/lib"
