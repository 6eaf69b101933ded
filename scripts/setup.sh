#!/usr/bin/env bash
# Installs the Debian packages Ralvek needs (only those missing), then configures and builds.
# Idempotent: a second run installs nothing and rebuilds only what changed.
#   scripts/setup.sh             every target: the program, its tests and benchmarks
#   scripts/setup.sh TARGET...   only those targets and what they need (./run: ralvek)
set -euo pipefail
cd "$(dirname "$0")/.."

PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config
  qt6-base-dev qt6-base-dev-tools libqt6sql6-odbc
  libsqlite3-dev sqlite3 libicu-dev
  unixodbc unixodbc-dev odbcinst libsqliteodbc
  fonts-ipaexfont poppler-utils locales qt6-translations-l10n libcairo2-dev libfreetype-dev libdeflate-dev
  cups printer-driver-cups-pdf mold
  ibus ibus-mozc xvfb xdotool dbus-x11 procps python3 strace openbox x11-utils
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  echo "Installing: ${missing[*]}"
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# --packages-only: the packages alone (./test --sanitize=thread builds its own selection).
[ "${1:-}" = "--packages-only" ] && exit 0

BUILD_DIR=${BUILD_DIR:-build}
# The compiler cache sees paths relative to this folder and not the build
# folder's own, so every clone of the project shares the cache's hits.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD}
export CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-true}
LAUNCHER=()
command -v ccache >/dev/null && LAUNCHER=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
# RALVEK_WARNINGS_AS_ERRORS=ON|OFF: whether a compiler warning fails the build
# (./test turns it on, also in a build folder made before); unset, a new
# build folder has it off (./run) and an existing one keeps its setting.
WERROR=()
[ -n "${RALVEK_WARNINGS_AS_ERRORS:-}" ] && WERROR=(-DRALVEK_WARNINGS_AS_ERRORS="$RALVEK_WARNINGS_AS_ERRORS")
if [ ! -f "$BUILD_DIR/build.ninja" ]; then
  # RALVEK_CMAKE_ARGS: further settings of a new build folder (./test), quoted
  # as in a shell command line.
  eval "EXTRA=(${RALVEK_CMAKE_ARGS:-})"
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=${BUILD_TYPE:-RelWithDebInfo} "${LAUNCHER[@]}" \
    "${WERROR[@]}" "${EXTRA[@]}"
elif [ ${#WERROR[@]} -gt 0 ] &&
     ! grep -qx "RALVEK_WARNINGS_AS_ERRORS:BOOL=$RALVEK_WARNINGS_AS_ERRORS" "$BUILD_DIR/CMakeCache.txt"; then
  cmake -S . -B "$BUILD_DIR" "${WERROR[@]}" >/dev/null
fi
targets=()
for t in "$@"; do targets+=(--target "$t"); done
cmake --build "$BUILD_DIR" -j"$(nproc)" "${targets[@]}"
