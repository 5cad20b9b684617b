#!/usr/bin/env bash
# Installs everything a fresh Debian 12 machine lacks to build, run and test Velmora.
# Idempotent: only real package names are listed (a virtual one never shows as installed), so a
# second run finds everything present, calls no apt and needs no network; npm skips a filled folder.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

APT_PACKAGES=(
  cmake ninja-build g++ pkg-config git ca-certificates
  qt6-base-dev qt6-declarative-dev qt6-declarative-dev-tools qt6-base-private-dev qt6-declarative-private-dev qt6-svg-dev qt6-5compat-dev libqt6opengl6-dev
  qml6-module-qtqml qml6-module-qtquick qml6-module-qtquick-controls qml6-module-qtquick-layouts
  qml6-module-qtquick-window qml6-module-qtqml-workerscript qml6-module-qtquick-templates
  qml6-module-qt5compat-graphicaleffects qml6-module-qttest qml6-module-qtquick-dialogs
  qml6-module-qtquick-shapes qml6-module-qtqml-models qt6-qpa-plugins
  qcoro-qt6-dev libcurl4-openssl-dev libsodium-dev nlohmann-json3-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  xvfb xauth x11-utils libgl1-mesa-dri libxkbcommon-dev libxcb-xfixes0-dev fonts-manrope
  nginx-light libnginx-mod-http-echo openssl iproute2 trayer xdotool strace dbus-daemon
  clang libclang-rt-14-dev clang-format
  g++-mingw-w64-x86-64-posix wine wine64 python3 python3-fonttools
  # Qt's shader baker (the app's shaders; a host tool for tools/build-qt-win.sh); for the latter
  # also source packages, patches and libsodium's tools (its Debian source has no configure script)
  qt6-shadertools-dev dpkg-dev patch make xz-utils autoconf automake libtool

)
# Node.js and npm: the machine's own when present (a newer Node conflicts with Debian's npm).
if ! command -v npm >/dev/null 2>&1; then APT_PACKAGES+=(nodejs npm); fi

# One query for the whole list: dpkg reports the known packages and complains about the others.
declare -A installed=()
while read -r name status; do
  [[ "$status" == "install ok installed" ]] && installed["$name"]=1
done < <(dpkg-query -W -f='${Package} ${Status}\n' "${APT_PACKAGES[@]}" 2>/dev/null || true)
missing=()
for p in "${APT_PACKAGES[@]}"; do
  [[ -n "${installed[$p]:-}" ]] || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "deps: installing ${missing[*]}"
  # apt needs root: a normal user goes through sudo.
  sudo=()
  if ((EUID != 0)); then
    command -v sudo >/dev/null 2>&1 || { echo "deps: run as root or install sudo to install: ${missing[*]}" >&2; exit 1; }
    sudo=(sudo)
  fi
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# Fonts and stroke icons from npm, kept outside git; the build copies what it needs.
NPM_DIR="${VELMORA_NPM_DIR:-$here/.deps/npm}"
mkdir -p "$NPM_DIR"
if [[ ! -f "$NPM_DIR/node_modules/@fontsource/outfit/package.json" || ! -f "$NPM_DIR/node_modules/lucide-static/package.json" || ! -f "$NPM_DIR/node_modules/@material/material-color-utilities/package.json" ]]; then
  echo "deps: installing npm packages into $NPM_DIR"
  (cd "$NPM_DIR" && { [[ -f package.json ]] || echo '{"name":"velmora-deps","private":true}' > package.json; } \
     && npm install --no-audit --no-fund --silent @fontsource/outfit@5 lucide-static@0.460.0 @material/material-color-utilities@0.3.0)
fi
echo "deps: ready"
