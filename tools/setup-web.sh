#!/usr/bin/env bash
# Installs emscripten from Debian and builds, from Debian's source packages, the WebAssembly
# libraries the browser build links: SDL2, zlib, libpng, pixman (plain and with wasm SIMD),
# SQLite, freetype, HarfBuzz, SDL2_image, SDL2_ttf, SDL2_mixer, nlohmann-json and libcurl's headers.
#   tools/setup-web.sh            everything that is missing
#   tools/setup-web.sh --print    only print the prefix (for CMake: -DZORBEL_WEB_PREFIX=...)
#   tools/setup-web.sh STEP...    rebuild those steps (tools sources sdl2 zlib png pixman
#                                 pixman-simd sqlite freetype harfbuzz image ttf mixer json curl)
# Everything goes under $ZORBEL_WEB_HOME (default ~/.cache/zorbel-web), outside the checkout:
#   src/ the unpacked source packages, build/ the build trees and their logs,
#   prefix/ the libraries, headers and pkg-config files. A step is skipped when its stamp in
#   prefix/stamps/ names the same version; the first run takes minutes (SDL2's configure most).
set -euo pipefail
HOME_DIR=${ZORBEL_WEB_HOME:-${XDG_CACHE_HOME:-$HOME/.cache}/zorbel-web}
SRC=$HOME_DIR/src BUILD=$HOME_DIR/build PREFIX=$HOME_DIR/prefix
if [ "${1:-}" = "--print" ]; then echo "$PREFIX"; exit 0; fi
JOBS=${JOBS:-$(nproc)}
mkdir -p "$SRC" "$BUILD" "$PREFIX/stamps"

# Debian's emscripten runs its JS optimiser with node-acorn, which lives in /usr/share/nodejs:
# a node that is not Debian's does not look there by itself.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
# pkg-config, as configure scripts and CMake call it, sees only the wasm libraries.
export PKG_CONFIG_LIBDIR=$PREFIX/lib/pkgconfig:$PREFIX/share/pkgconfig
unset PKG_CONFIG_PATH
export EM_PKG_CONFIG_LIBDIR=$PKG_CONFIG_LIBDIR
export CFLAGS="-O2" CXXFLAGS="-O2"
# Emscripten's CMake toolchain searches only its own sysroot unless told.
CMAKE_COMMON=(-DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$PREFIX"
  -DCMAKE_FIND_ROOT_PATH="$PREFIX" -DCMAKE_PREFIX_PATH="$PREFIX" -DBUILD_SHARED_LIBS=OFF)

# The source package of each library, and the folder its Debian version unpacks to.
declare -A PKG=([sdl2]=libsdl2 [zlib]=zlib [png]=libpng1.6 [pixman]=pixman [sqlite]=sqlite3
  [freetype]=freetype [image]=libsdl2-image [ttf]=libsdl2-ttf [mixer]=libsdl2-mixer
  [json]=nlohmann-json3 [curl]=curl [harfbuzz]=harfbuzz)
declare -A DIR=([sdl2]=libsdl2-2.26.5+dfsg [zlib]=zlib-1.2.13.dfsg [png]=libpng1.6-1.6.39
  [pixman]=pixman-0.42.2 [sqlite]=sqlite3-3.40.1 [freetype]=freetype-2.12.1+dfsg
  [image]=libsdl2-image-2.6.3+dfsg [ttf]=libsdl2-ttf-2.20.1+dfsg [mixer]=libsdl2-mixer-2.6.2+dfsg
  [json]=nlohmann-json3-3.11.2 [curl]=curl-7.88.1 [harfbuzz]=harfbuzz-6.0.0+dfsg)
DIR[pixman-simd]=${DIR[pixman]}
emver() { dpkg-query -W -f='${Version}' emscripten 2>/dev/null || echo none; }
# A step's stamp: the source it was built from, the compiler, and this script's recipe for it.
stamp_of() { echo "${DIR[$1]:-} emscripten=$(emver) recipe=$(declare -f "step_$1" | sha1sum | cut -c1-12)"; }

say() { printf '\n== %s\n' "$*"; }
run_step() {  # run_step NAME: the step, its output in build/NAME.log, its time on screen
  local name=$1 t0 rc
  t0=$(date +%s)
  printf '%-12s ' "$name"
  set +e; ( set -e; "step_$name" ) >"$BUILD/$name.log" 2>&1; rc=$?; set -e
  if [ $rc -ne 0 ]; then
    printf 'FAILED after %ss (build log: %s)\n' "$(( $(date +%s) - t0 ))" "$BUILD/$name.log"
    tail -25 "$BUILD/$name.log"
    return $rc
  fi
  printf 'built in %ss\n' "$(( $(date +%s) - t0 ))"
}

step_tools() {
  local need=() p sudo=""
  for p in emscripten cmake make pkg-config dpkg-dev python3 tcl optipng; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || need+=("$p")
  done
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  if [ ${#need[@]} -gt 0 ]; then
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${need[@]}"
  fi
}

step_sources() {
  # Source packages need a deb-src entry: one is made from the binary entries already set up.
  local sudo="" f
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  if ! apt-get source --download-only --print-uris libsdl2 >/dev/null 2>&1; then
    for f in /etc/apt/sources.list.d/*.sources; do
      [ -f "$f" ] || continue
      grep -q '^Types:.*deb-src' "$f" && continue
      sed 's/^Types:.*/Types: deb-src/' "$f" | $sudo tee "/etc/apt/sources.list.d/src-$(basename "$f")" >/dev/null
    done
    if [ -f /etc/apt/sources.list ] && ! grep -q '^deb-src' /etc/apt/sources.list; then
      sed -n 's/^deb /deb-src /p' /etc/apt/sources.list | $sudo tee /etc/apt/sources.list.d/src-list.list >/dev/null
    fi
    $sudo apt-get update -qq
  fi
  cd "$SRC"
  local k p v
  for k in "${!PKG[@]}"; do
    [ -d "${DIR[$k]}" ] && continue
    p=${PKG[$k]}
    # The archive may lack the newest source of a package (a security update's files 404):
    # then the next version it lists.
    if ! apt-get source --download-only "$p" >/dev/null 2>&1; then
      for v in $(apt-cache showsrc "$p" 2>/dev/null | sed -n 's/^Version: //p' | sort -rV | uniq); do
        apt-get source --download-only "$p=$v" >/dev/null 2>&1 && { echo "source $p: took $v"; break; }
      done
    fi
  done
  local d
  for d in *.dsc; do dpkg-source -x --no-check "$d" >/dev/null 2>&1 || true; done
  # pixman's Debian diff can be missing from the mirror: its upstream tarball is enough.
  if [ ! -f "${DIR[pixman]}/configure" ]; then rm -rf "${DIR[pixman]}"; tar xzf pixman_0.42.2.orig.tar.gz; fi
  for k in "${!DIR[@]}"; do test -d "${DIR[$k]}" || { echo "missing source ${DIR[$k]}"; return 1; }; done
}

step_sdl2() {
  # Static, no threads (generic thread stubs), no loadso.
  rm -rf "$BUILD/sdl2"
  emcmake cmake -S "$SRC/${DIR[sdl2]}" -B "$BUILD/sdl2" "${CMAKE_COMMON[@]}" \
    -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF
  cmake --build "$BUILD/sdl2" -j "$JOBS"
  cmake --install "$BUILD/sdl2"
}

step_zlib() {
  rm -rf "$BUILD/zlib"; cp -a "$SRC/${DIR[zlib]}" "$BUILD/zlib"; cd "$BUILD/zlib"
  emconfigure ./configure --static --prefix="$PREFIX"
  emmake make -j "$JOBS" libz.a
  emmake make install
}

step_png() {
  rm -rf "$BUILD/png"
  emcmake cmake -S "$SRC/${DIR[png]}" -B "$BUILD/png" "${CMAKE_COMMON[@]}" \
    -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
    -DPNG_HARDWARE_OPTIMIZATIONS=OFF -DZLIB_ROOT="$PREFIX" \
    -DZLIB_LIBRARY="$PREFIX/lib/libz.a" -DZLIB_INCLUDE_DIR="$PREFIX/include" -DM_LIBRARY=
  cmake --build "$BUILD/png" -j "$JOBS"
  cmake --install "$BUILD/png"
}

pixman_build() {  # pixman_build FOLDER SOURCE [configure options]: pixman's library only
  local out=$1 src=$2; shift 2
  rm -rf "$BUILD/$out"; mkdir -p "$BUILD/$out"; cd "$BUILD/$out"
  emconfigure "$src/configure" --host=wasm32-unknown-emscripten --prefix="$PREFIX" \
    --disable-shared --enable-static --disable-openmp --disable-loongson-mmi --disable-mmx \
    --disable-ssse3 --disable-vmx --disable-arm-simd --disable-arm-neon \
    --disable-arm-a64-neon --disable-arm-iwmmxt --disable-mips-dspr2 --disable-gcc-inline-asm \
    --disable-timers --disable-gtk --disable-libpng "$@"
  emmake make -j "$JOBS" -C pixman
}

step_pixman() {
  # Plain C: pixman's fast paths are x86 or ARM intrinsics and assembly.
  pixman_build pixman "$SRC/${DIR[pixman]}" --disable-sse2
  emmake make -C pixman install
  emmake make install-pkgconfigDATA
}

step_pixman-simd() {
  # pixman's SSE2 paths through emscripten's SSE2-to-wasm-SIMD headers (-msimd128). Installed
  # beside the plain one as lib/simd/libpixman-1.a; the page needs a browser with wasm SIMD.
  # configure's SSE2 check includes the MMX header, which has no wasm mapping; pixman's SSE2
  # code itself does not need it.
  rm -rf "$BUILD/pixman-simd-src"; cp -a "$SRC/${DIR[pixman]}" "$BUILD/pixman-simd-src"
  awk '/checking whether to use SSE2 intrinsics/ {sse2 = 1} sse2 && /#include <mmintrin.h>/ {sse2 = 0; next} {print}' \
    "$SRC/${DIR[pixman]}/configure" >"$BUILD/pixman-simd-src/configure"
  # Nor is there a cpuid: the browser build has what wasm SIMD maps (SSE, SSE2). pixman picks
  # its SSE2 paths only with the MMX bit set too, though no MMX code is built.
  sed -i 's/^#ifdef HAVE_GETISAX$/#if defined(__EMSCRIPTEN__)\nstatic cpu_features_t detect_cpu_features (void) { return X86_MMX | X86_SSE | X86_SSE2; }\n#elif defined(HAVE_GETISAX)/' \
    "$BUILD/pixman-simd-src/pixman/pixman-x86.c"
  grep -q '__EMSCRIPTEN__' "$BUILD/pixman-simd-src/pixman/pixman-x86.c"
  CFLAGS="-O2 -msimd128 -msse2" pixman_build pixman-simd "$BUILD/pixman-simd-src" --enable-sse2
  grep -q 'define USE_SSE2 1' "$BUILD/pixman-simd/config.h"
  install -D -m644 "$BUILD/pixman-simd/pixman/.libs/libpixman-1.a" "$PREFIX/lib/simd/libpixman-1.a"
}

step_sqlite() {
  # Debian's sqlite3 source is the full tree: the amalgamation is generated natively (tclsh and
  # cc), then compiled by emcc alone. No threads without -pthread.
  rm -rf "$BUILD/sqlite"; mkdir -p "$BUILD/sqlite/gen"; cd "$BUILD/sqlite/gen"
  (unset CFLAGS CXXFLAGS; "$SRC/${DIR[sqlite]}/configure" --disable-tcl >/dev/null; make -j "$JOBS" sqlite3.c sqlite3.h)
  cd "$BUILD/sqlite"
  emcc -O2 -c gen/sqlite3.c -o sqlite3.o -DSQLITE_THREADSAFE=0 -DSQLITE_OMIT_LOAD_EXTENSION \
    -DSQLITE_DEFAULT_MEMSTATUS=0 -DSQLITE_OMIT_DEPRECATED
  emar rcs libsqlite3.a sqlite3.o
  install -D -m644 libsqlite3.a "$PREFIX/lib/libsqlite3.a"
  install -D -m644 gen/sqlite3.h "$PREFIX/include/sqlite3.h"
  mkdir -p "$PREFIX/lib/pkgconfig"
  printf 'prefix=%s\nlibdir=${prefix}/lib\nincludedir=${prefix}/include\nName: SQLite\nDescription: SQL database engine\nVersion: 3.40.1\nLibs: -L${libdir} -lsqlite3\nCflags: -I${includedir}\n' \
    "$PREFIX" >"$PREFIX/lib/pkgconfig/sqlite3.pc"
}

step_freetype() {
  # TrueType outlines only. zlib is ours: with FT_DISABLE_ZLIB freetype compiles its bundled
  # copy, whose public inflate symbols collide with libz.a at link time.
  rm -rf "$BUILD/freetype"
  emcmake cmake -S "$SRC/${DIR[freetype]}" -B "$BUILD/freetype" "${CMAKE_COMMON[@]}" \
    -DFT_REQUIRE_ZLIB=ON -DZLIB_LIBRARY="$PREFIX/lib/libz.a" -DZLIB_INCLUDE_DIR="$PREFIX/include" \
    -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON
  cmake --build "$BUILD/freetype" -j "$JOBS"
  cmake --install "$BUILD/freetype"
}

step_image() {
  # PNG and BMP through Debian's libpng (not the bundled stb_image).
  rm -rf "$BUILD/image"
  emcmake cmake -S "$SRC/${DIR[image]}" -B "$BUILD/image" "${CMAKE_COMMON[@]}" \
    -DSDL2_DIR="$PREFIX/lib/cmake/SDL2" -DSDL2IMAGE_DEPS_SHARED=OFF -DSDL2IMAGE_VENDORED=OFF \
    -DSDL2IMAGE_SAMPLES=OFF -DSDL2IMAGE_BACKEND_STB=OFF -DSDL2IMAGE_PNG=ON -DSDL2IMAGE_PNG_SHARED=OFF \
    -DSDL2IMAGE_JPG=OFF -DSDL2IMAGE_TIF=OFF -DSDL2IMAGE_WEBP=OFF -DSDL2IMAGE_AVIF=OFF -DSDL2IMAGE_JXL=OFF \
    -DPNG_PNG_INCLUDE_DIR="$PREFIX/include" -DPNG_LIBRARY="$PREFIX/lib/libpng16.a" \
    -DZLIB_INCLUDE_DIR="$PREFIX/include" -DZLIB_LIBRARY="$PREFIX/lib/libz.a"
  cmake --build "$BUILD/image" -j "$JOBS"
  cmake --install "$BUILD/image"
}

step_harfbuzz() {
  # Text shaping: the font keeps its kerning in GPOS alone, which only HarfBuzz reads (the
  # desktop's SDL_ttf shapes with it too, so both draw the same text).
  rm -rf "$BUILD/harfbuzz"
  emcmake cmake -S "$SRC/${DIR[harfbuzz]}" -B "$BUILD/harfbuzz" "${CMAKE_COMMON[@]}" \
    -DHB_HAVE_FREETYPE=ON -DHB_BUILD_SUBSET=OFF -DHB_BUILD_UTILS=OFF -DHB_HAVE_GLIB=OFF -DHB_HAVE_ICU=OFF \
    -DFREETYPE_INCLUDE_DIRS="$PREFIX/include/freetype2" -DFREETYPE_LIBRARY="$PREFIX/lib/libfreetype.a"
  cmake --build "$BUILD/harfbuzz" -j "$JOBS"
  cmake --install "$BUILD/harfbuzz"
}

step_ttf() {
  rm -rf "$BUILD/ttf"
  emcmake cmake -S "$SRC/${DIR[ttf]}" -B "$BUILD/ttf" "${CMAKE_COMMON[@]}" \
    -DSDL2_DIR="$PREFIX/lib/cmake/SDL2" -DSDL2TTF_VENDORED=OFF -DSDL2TTF_HARFBUZZ=ON \
    -Dharfbuzz_LIBRARY="$PREFIX/lib/libharfbuzz.a" -Dharfbuzz_INCLUDE_PATH="$PREFIX/include/harfbuzz" \
    -DSDL2TTF_SAMPLES=OFF -Dfreetype_DIR="$PREFIX/lib/cmake/freetype" \
    -DFREETYPE_INCLUDE_DIRS="$PREFIX/include/freetype2" -DFREETYPE_LIBRARY="$PREFIX/lib/libfreetype.a"
  cmake --build "$BUILD/ttf" -j "$JOBS"
  cmake --install "$BUILD/ttf"
}

step_mixer() {
  # MP3 through the bundled dr_mp3 (Debian's repack dropped only the vendored external/); WAV.
  test -f "$SRC/${DIR[mixer]}/src/codecs/dr_libs/dr_mp3.h"
  rm -rf "$BUILD/mixer"
  emcmake cmake -S "$SRC/${DIR[mixer]}" -B "$BUILD/mixer" "${CMAKE_COMMON[@]}" \
    -DSDL2_DIR="$PREFIX/lib/cmake/SDL2" -DSDL2MIXER_VENDORED=OFF -DSDL2MIXER_DEPS_SHARED=OFF \
    -DSDL2MIXER_SAMPLES=OFF -DSDL2MIXER_CMD=OFF -DSDL2MIXER_MP3=ON -DSDL2MIXER_MP3_DRMP3=ON \
    -DSDL2MIXER_MP3_MPG123=OFF -DSDL2MIXER_FLAC=OFF -DSDL2MIXER_MOD=OFF -DSDL2MIXER_MIDI=OFF \
    -DSDL2MIXER_OPUS=OFF -DSDL2MIXER_VORBIS=STB -DSDL2MIXER_WAVE=ON
  cmake --build "$BUILD/mixer" -j "$JOBS"
  cmake --install "$BUILD/mixer"
}

step_json() {
  # Header-only; its package config is installed so that find_package(nlohmann_json) works.
  rm -rf "$BUILD/json"
  emcmake cmake -S "$SRC/${DIR[json]}" -B "$BUILD/json" "${CMAKE_COMMON[@]}" -DJSON_BuildTests=OFF
  cmake --install "$BUILD/json"
}

step_curl() {
  # Only libcurl's headers: the engine compiles its HTTP client, which a page never opens.
  rm -rf "$PREFIX/include/curl"
  cp -a "$SRC/${DIR[curl]}/include/curl" "$PREFIX/include/curl"
}

LIBS=(sdl2 zlib png pixman pixman-simd sqlite freetype harfbuzz image ttf mixer json curl)
if [ $# -gt 0 ]; then
  for s in "$@"; do
    declare -F "step_$s" >/dev/null || { echo "unknown step $s (steps: tools sources ${LIBS[*]})" >&2; exit 2; }
    rm -f "$PREFIX/stamps/$s"
  done
fi
say "emscripten and build tools"; step_tools
# The art is drawn by a native build of the generator (cairo, lame).
"$(dirname "$0")/setup-debian.sh" play
command -v emcc >/dev/null || { echo "emcc is not on PATH after installing emscripten" >&2; exit 1; }
echo "emscripten $(emver); prefix $PREFIX"
todo=()
for s in "${LIBS[@]}"; do
  if [ "$(cat "$PREFIX/stamps/$s" 2>/dev/null)" = "$(stamp_of "$s")" ]; then echo "$s: up to date"; else todo+=("$s"); fi
done
if [ ${#todo[@]} -eq 0 ]; then echo "all libraries up to date"; exit 0; fi
say "Debian source packages"; step_sources
say "building ${#todo[@]} libraries: ${todo[*]} (the first time takes minutes)"
n=0
for s in "${todo[@]}"; do
  n=$((n + 1)); printf '[%d/%d] ' "$n" "${#todo[@]}"
  run_step "$s"
  stamp_of "$s" >"$PREFIX/stamps/$s"
done
echo "done: $PREFIX"
