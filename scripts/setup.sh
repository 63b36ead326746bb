#!/usr/bin/env bash
# Prepares a Debian 12 machine for building and testing Grundvik: installs the Debian packages
# the build, the tests and the tools need (skipping what is there already), then fetches JUCE.
#
#   setup.sh           the machine's own build
#   setup.sh --arm64   besides, the arm64 cross build (scripts/arm64.sh): the cross compiler,
#                      qemu-user, and the arm64 development packages of the libraries the
#                      build links (Debian's multiarch, after adding the arm64 architecture)
#   setup.sh --arm64-kernels   the same for the arm64 kernel test alone (scripts/arm64.sh
#                      engine, in CI): the cross compiler, qemu-user and GoogleTest
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)

packages=(
  # build
  build-essential cmake ninja-build ccache pkg-config dpkg-dev git
  # the framework's system libraries (Debian's JUCE uses the system codecs)
  libasound2-dev libfreetype-dev libfontconfig1-dev libx11-dev libxcomposite-dev libxcursor-dev
  libxext-dev libxinerama-dev libxrandr-dev libxrender-dev libcurl4-openssl-dev libjack-jackd2-dev
  zlib1g-dev libjpeg-dev libpng-dev libflac-dev libvorbis-dev libogg-dev
  # the analyser: loudness (EBU R128), MP3 decoding, JSON; GNU parallel for its across-machines test
  libebur128-dev nlohmann-json3-dev libmpg123-dev parallel
  # tests and benchmarks (LLVM's linker links the test programs and the sanitizer builds)
  libgtest-dev libgmock-dev libbenchmark-dev clang-14 libclang-rt-14-dev lld time
  lilv-utils xvfb xauth x11-utils imagemagick sox openssl python3
  # the analyser's catalogue page: a strict HTML parser, and a headless browser to drive it
  python3-html5lib chromium
  jackd2 python3-jack-client
  # the Standalone's PipeWire test: a private server, its JACK and ALSA interfaces, a session
  # manager, and a D-Bus session bus of the test's own
  pipewire pipewire-bin pipewire-jack pipewire-alsa wireplumber dbus-daemon
  # the Standalone's screen-reader bridge (libdbus's headers; the library is opened at run time)
  # and its test: a private D-Bus session, at-spi2-core's bus and registry, pyatspi, xdotool
  libdbus-1-dev dbus at-spi2-core python3-pyatspi xdotool
  # packaging and its checks
  lintian desktop-file-utils
  # artwork and demo generation
  python3-numpy python3-pil
  # checks of the release pipelines (tests/release): shell code, XML, workflow steps, archives
  shellcheck libxml2-utils python3-yaml unzip
)
# ... and Node.js for the workflow linter, unless a Node.js with npm is there already (some
# distributions of Node.js bring npm in their own package, which conflicts with Debian's).
command -v npm >/dev/null || packages+=(nodejs npm)

if [ "${1:-}" = --arm64 ] || [ "${1:-}" = --arm64-kernels ]; then
  # The kernel test's own project (tests/engine/kernels) needs only GoogleTest, and zlib,
  # which the framework's core links on Debian (its patches use the system zlib); and, to run
  # under qemu-aarch64, the arm64 C++ runtime in the multiarch folders where the arm64 loader
  # looks (the cross compiler's own copy lives elsewhere, and nothing above pulls it in).
  arm64_libraries=(libgtest-dev pkgconf zlib1g-dev libstdc++6)
  if [ "$1" = --arm64 ]; then
    arm64_libraries+=(
      libasound2-dev libfreetype-dev libfontconfig1-dev libx11-dev libxcomposite-dev libxcursor-dev
      libxext-dev libxinerama-dev libxrandr-dev libxrender-dev libcurl4-openssl-dev
      libjack-jackd2-dev zlib1g-dev libjpeg-dev libpng-dev libflac-dev libvorbis-dev libogg-dev
      libebur128-dev libmpg123-dev libdbus-1-dev libgmock-dev libbenchmark-dev
    )
  fi
  packages+=(g++-aarch64-linux-gnu qemu-user "${arm64_libraries[@]/%/:arm64}")
  if ! dpkg --print-foreign-architectures | grep -qx arm64; then
    if [ "$(id -u)" -ne 0 ]; then
      echo "setup: the arm64 architecture is not enabled (run as root: dpkg --add-architecture arm64)" >&2
      exit 1
    fi
    dpkg --add-architecture arm64
    apt-get update -qq
  fi
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "setup: missing packages (run as root to install them): ${missing[*]}" >&2
    exit 1
  fi
  echo "setup: installing ${missing[*]}" >&2
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

"$root/scripts/fetch-juce.sh"

# The workflow linter (tools/ci-lint) at the version its lock file pins, checked by npm against
# the lock file's integrity hash; installed again only when the lock file changes.
lint=$root/tools/ci-lint
if ! cmp -s "$lint/package-lock.json" "$lint/node_modules/.installed-from-lock"; then
  echo "setup: installing the workflow linter (npm ci in tools/ci-lint)" >&2
  npm ci --prefix "$lint" --no-audit --no-fund --loglevel=error >/dev/null
  cp "$lint/package-lock.json" "$lint/node_modules/.installed-from-lock"
fi
