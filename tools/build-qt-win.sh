#!/usr/bin/env bash
# Builds Qt 6.4.2 for Windows (x86_64-w64-mingw32, posix threads, shared, Release) plus the app
# library's own dependencies (libcurl with Schannel, libsodium, QCoro) into one prefix outside the
# clone, once per machine. A complete prefix makes a second run a no-op; an interrupted run resumes
# at the first step without its stamp.
#
#   tools/build-qt-win.sh [ARCHIVE_DIR]
#
# ARCHIVE_DIR holds the upstream 6.4.2 archives Debian does not serve here
# (qtdeclarative/qtsvg/qt5compat-everywhere-src-6.4.2.tar.xz), the two qtbase/qt5compat patches
# and the QCoro 0.8.0 tree or archive beside it (../qcoro-0.8.0 or ../qcoro-0.8.0.tar.xz).
# qtbase, qtshadertools, curl and libsodium come from Debian's source packages through an apt
# configuration of this script's own; the system's apt set-up is never changed.
#
# Environment: VELMORA_QT_WIN (prefix, default ~/.cache/velmora/qt-6.4.2-mingw), JOBS (default 4,
# since the machine is often shared; a quiet machine can take all its cores), VELMORA_QT_WIN_WORK (sources and build trees, removed on success unless
# VELMORA_QT_WIN_KEEP=1).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

cache_root="${XDG_CACHE_HOME:-$HOME/.cache}/velmora"
prefix="${VELMORA_QT_WIN:-$cache_root/qt-6.4.2-mingw}"
work="${VELMORA_QT_WIN_WORK:-$cache_root/qt-6.4.2-mingw-work}"
archives="${1:-${VELMORA_QT_WIN_ARCHIVES:-}}"
jobs="${JOBS:-4}"
triple=x86_64-w64-mingw32

# The recipe's revision: a prefix completed by an older one gets only the steps changed since.
recipe=3
upgraded=0
if [[ -f "$prefix/.complete" && "$(cat "$prefix/.complete")" == "$recipe" ]]; then
  echo "qt-win: $prefix is complete; nothing to do"
  exit 0
fi
if [[ -z "$archives" ]]; then
  for d in "$here/../shared/third-party/qt-6.4.2" /work/shared/third-party/qt-6.4.2; do
    [[ -f "$d/qtdeclarative-everywhere-src-6.4.2.tar.xz" ]] && { archives="$(cd "$d" && pwd)"; break; }
  done
fi
[[ -n "$archives" && -f "$archives/qtdeclarative-everywhere-src-6.4.2.tar.xz" ]] || {
  echo "usage: $0 ARCHIVE_DIR   (the folder with the Qt 6.4.2 module archives)" >&2; exit 2; }

need=(cmake ninja perl patch xz "$triple-gcc-posix" "$triple-g++-posix" apt-get dpkg-source make autoreconf)
for t in "${need[@]}"; do
  command -v "$t" >/dev/null || { echo "qt-win: $t is missing (tools/deps.sh installs it)" >&2; exit 2; }
done
[[ -x /usr/lib/qt6/bin/qsb && -x /usr/lib/qt6/libexec/moc ]] || {
  echo "qt-win: the host's Qt 6.4.2 tools are missing (tools/deps.sh installs them)" >&2; exit 2; }

mkdir -p "$work/src" "$work/build" "$work/stamps" "$prefix"
log() { printf 'qt-win: [%s] %s\n' "$(date -u +%H:%M:%S)" "$*"; }
done_step() { [[ -f "$work/stamps/$1" ]]; }
mark() { date +%s > "$work/stamps/$1"; }
[[ -f "$work/stamps/.started" ]] || date +%s > "$work/stamps/.started"
if [[ -f "$prefix/.complete" ]]; then
  # Revisions 1 and 2 built QCoro without exporting the classes its headers use from the app.
  log "prefix from an older recipe: rebuilding QCoro only"
  upgraded=1
  for step in sources qtbase qtshadertools qtdeclarative qtsvg qt5compat curl libsodium licences; do
    done_step "$step" || mark "$step"
  done
  rm -f "$work/stamps/qcoro"
fi

# A shared, posix-thread toolchain for everything in the prefix; the project's own toolchain
# file links statically and is kept for the host's tests.
toolchain="$work/mingw-shared.cmake"
cat > "$toolchain" <<EOF
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER $triple-gcc-posix)
set(CMAKE_CXX_COMPILER $triple-g++-posix)
set(CMAKE_RC_COMPILER $triple-windres)
set(CMAKE_FIND_ROOT_PATH "$prefix" /usr/$triple)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
EOF
host_args=(-DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake)
# The build machine's Linux .pc files must never answer for Windows.
export PKG_CONFIG_LIBDIR="$prefix/lib/pkgconfig"
unset PKG_CONFIG_PATH

# --- Debian sources through a private apt configuration --------------------------------------
# deb-src lines are derived from the machine's own deb lines, so whatever mirror this machine
# uses serves the sources too.
apt_dir="$work/apt"
apt_opts=(-o "Dir::Etc::SourceList=$apt_dir/sources.list" -o "Dir::Etc::SourceParts=$apt_dir/sources.list.d"
          -o "Dir::State=$apt_dir/state" -o "Dir::Cache=$apt_dir/cache" -o "Debug::NoLocking=1"
          -o "APT::Sandbox::User=root")
apt_setup() {
  mkdir -p "$apt_dir/sources.list.d" "$apt_dir/state/lists/partial" "$apt_dir/cache/archives/partial"
  : > "$apt_dir/sources.list"
  if [[ -f /etc/apt/sources.list ]]; then
    sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' /etc/apt/sources.list >> "$apt_dir/sources.list"
  fi
  local f
  for f in /etc/apt/sources.list.d/*.sources; do
    [[ -f "$f" ]] || continue
    sed 's/^Types:.*/Types: deb-src/' "$f" > "$apt_dir/sources.list.d/$(basename "$f")"
  done
  for f in /etc/apt/sources.list.d/*.list; do
    [[ -f "$f" ]] || continue
    sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' "$f" > "$apt_dir/sources.list.d/$(basename "$f")"
  done
  apt-get "${apt_opts[@]}" -qq update
}
# debian_source PACKAGE DIRNAME: unpacks the source package into $work/src/DIRNAME.
debian_source() {
  local pkg=$1 dir=$2
  [[ -d "$work/src/$dir" ]] && return 0
  [[ -f "$apt_dir/state/lists/.updated" ]] || { apt_setup; touch "$apt_dir/state/lists/.updated"; }
  local tmp="$work/src/.get-$pkg"
  rm -rf "$tmp"; mkdir -p "$tmp"
  (cd "$tmp" && apt-get "${apt_opts[@]}" -qq source "$pkg" >/dev/null)
  local tree
  tree=$(find "$tmp" -mindepth 1 -maxdepth 1 -type d | head -n1)
  [[ -n "$tree" ]] || { echo "qt-win: apt-get source $pkg gave no tree" >&2; exit 1; }
  mv "$tree" "$work/src/$dir"
  rm -rf "$tmp"
}
upstream_source() {
  local module=$1
  [[ -d "$work/src/$module" ]] && return 0
  local tmp="$work/src/.unpack-$module"
  rm -rf "$tmp"; mkdir -p "$tmp"
  tar -xJf "$archives/$module-everywhere-src-6.4.2.tar.xz" -C "$tmp"
  mv "$tmp/$module-everywhere-src-6.4.2" "$work/src/$module"
  rm -rf "$tmp"
}

qcoro_source() {
  if [[ ! -d "$work/src/qcoro" ]]; then
    if [[ -d "$archives/../qcoro-0.8.0/qcoro-0.8.0" ]]; then cp -a "$archives/../qcoro-0.8.0/qcoro-0.8.0" "$work/src/qcoro"
    elif [[ -f "$archives/../qcoro-0.8.0/qcoro-0.8.0.tar.xz" ]]; then
      tar -xJf "$archives/../qcoro-0.8.0/qcoro-0.8.0.tar.xz" -C "$work/src" && mv "$work/src/qcoro-0.8.0" "$work/src/qcoro"
    elif [[ -f "$archives/../qcoro-0.8.0.tar.xz" ]]; then
      tar -xJf "$archives/../qcoro-0.8.0.tar.xz" -C "$work/src" && mv "$work/src/qcoro-0.8.0" "$work/src/qcoro"
    else echo "qt-win: QCoro 0.8.0 sources not found beside $archives" >&2; exit 1; fi
  fi
}
if ! done_step sources; then
  log "fetching sources"
  debian_source qt6-base qtbase
  debian_source qt6-shadertools qtshadertools
  debian_source curl curl
  debian_source libsodium libsodium
  for m in qtdeclarative qtsvg qt5compat; do upstream_source "$m"; done
  qcoro_source
  (cd "$work/src/qtbase" && patch -p1 -N < "$archives/qtbase-directwrite3-needs-direct2d.patch")
  (cd "$work/src/qt5compat" && patch -p1 -N < "$archives/qt5compat-qxml-without-qtxml.patch")
  mark sources
fi

# --- Qt modules ------------------------------------------------------------------------------
# cmake_step NAME SOURCE ARG...: configures, builds and installs one CMake project into the prefix.
cmake_step() {
  local name=$1 source=$2; shift 2
  done_step "$name" && return 0
  log "building $name"
  local t0 b="$work/build/$name"
  t0=$(date +%s)
  cmake -S "$source" -B "$b" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" "$@" \
    > "$b.configure.log" 2>&1 || { tail -40 "$b.configure.log" >&2; exit 1; }
  cmake --build "$b" --parallel "$jobs" > "$b.build.log" 2>&1 || { tail -60 "$b.build.log" >&2; exit 1; }
  cmake --install "$b" > "$b.install.log" 2>&1 || { tail -20 "$b.install.log" >&2; exit 1; }
  mark "$name"
  log "$name done in $(( ($(date +%s) - t0) / 60 )) min"
}
qt_module() {
  local module=$1; shift
  cmake_step "$module" "$work/src/$module" "${host_args[@]}" -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF "$@"
}
qt_module qtbase -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DBUILD_SHARED_LIBS=ON \
  -DFEATURE_sql=OFF -DFEATURE_printsupport=OFF -DFEATURE_dbus=OFF -DFEATURE_widgets=OFF \
  -DFEATURE_testlib=OFF -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF -DFEATURE_vulkan=OFF \
  -DFEATURE_openssl=OFF -DFEATURE_zstd=OFF -DFEATURE_tabletevent=OFF -DFEATURE_direct2d=OFF \
  -DFEATURE_system_zlib=OFF -DFEATURE_system_pcre2=OFF -DFEATURE_system_freetype=OFF \
  -DFEATURE_system_harfbuzz=OFF -DFEATURE_system_png=OFF -DFEATURE_system_jpeg=OFF \
  -DFEATURE_system_doubleconversion=OFF
qt_toolchain="$prefix/lib/cmake/Qt6/qt.toolchain.cmake"
# qt.toolchain.cmake loads the toolchain Qt was built with: it must outlive the work folder.
kept_toolchain="$prefix/lib/cmake/velmora-mingw-shared.cmake"
cp "$toolchain" "$kept_toolchain"
sed -i "s|$toolchain|$kept_toolchain|g" "$qt_toolchain"
qt_module qtshadertools -DCMAKE_TOOLCHAIN_FILE="$qt_toolchain"
if ! done_step qtdeclarative; then
  # Without the developer tools there is no QmlCompiler module for qmllint's plug-ins to join, but
  # 6.4.2 adds their folder unconditionally: it is skipped along with the tools.
  sed -i 's/^add_subdirectory(qmllint)$/if(QT_FEATURE_qml_devtools)\n    add_subdirectory(qmllint)\nendif()/' \
    "$work/src/qtdeclarative/src/plugins/CMakeLists.txt"
  # Likewise the Controls styles switched off below are built all the same, and the dialogs, the
  # native style and the labs modules have no switch: nothing of ours imports them (a third of the
  # module's build).
  controls="$work/src/qtdeclarative/src/quickcontrols2/CMakeLists.txt"
  grep -q 'QT_FEATURE_quickcontrols2_fusion' "$controls" ||
    sed -i 's/^\( *\)add_subdirectory(\(fusion\|imagine\|material\|universal\|windows\))$/\1if(QT_FEATURE_quickcontrols2_\2)\n\1    add_subdirectory(\2)\n\1endif()/' "$controls"
  sed -i 's/^\( *\)add_subdirectory(\(quickdialogs2\|quicknativestyle\|labs\))$/\1# \2: not shipped/' \
    "$work/src/qtdeclarative/src/CMakeLists.txt"
fi
# Controls with the Basic style only; none of the debugging, designer, developer-tool, particle
# or XML parts a user never loads.
qt_module qtdeclarative -DCMAKE_TOOLCHAIN_FILE="$qt_toolchain" \
  -DFEATURE_quickcontrols2_fusion=OFF -DFEATURE_quickcontrols2_imagine=OFF \
  -DFEATURE_quickcontrols2_material=OFF -DFEATURE_quickcontrols2_universal=OFF \
  -DFEATURE_quickcontrols2_windows=OFF -DFEATURE_quickcontrols2_macos=OFF \
  -DFEATURE_quickcontrols2_ios=OFF -DFEATURE_qml_debug=OFF -DFEATURE_quick_designer=OFF \
  -DFEATURE_qml_preview=OFF -DFEATURE_qml_profiler=OFF -DFEATURE_qml_devtools=OFF \
  -DFEATURE_quick_particles=OFF -DFEATURE_qml_xmllistmodel=OFF
qt_module qtsvg -DCMAKE_TOOLCHAIN_FILE="$qt_toolchain"
qt_module qt5compat -DCMAKE_TOOLCHAIN_FILE="$qt_toolchain"

# --- The app library's own dependencies -------------------------------------------------------
# Schannel only: the system's certificate store and TLS, nothing else to ship or patch.
cmake_step curl "$work/src/curl" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DBUILD_SHARED_LIBS=ON \
  -DCURL_USE_SCHANNEL=ON -DCURL_USE_OPENSSL=OFF -DCURL_USE_MBEDTLS=OFF -DCURL_USE_WOLFSSL=OFF \
  -DCURL_USE_GNUTLS=OFF -DCURL_USE_BEARSSL=OFF -DCURL_USE_NSS=OFF -DCURL_USE_LIBSSH2=OFF \
  -DCURL_USE_LIBSSH=OFF -DCURL_ZLIB=OFF -DCURL_BROTLI=OFF -DCURL_ZSTD=OFF -DUSE_NGHTTP2=OFF \
  -DUSE_LIBIDN2=OFF -DUSE_WIN32_IDN=ON -DCURL_DISABLE_LDAP=ON -DBUILD_CURL_EXE=OFF \
  -DBUILD_TESTING=OFF -DENABLE_MANUAL=OFF
if ! done_step libsodium; then
  log "building libsodium"
  rm -rf "$work/build/libsodium"; mkdir -p "$work/build/libsodium"
  # Debian's source tree is the project's repository, without the generated configure script.
  [[ -x "$work/src/libsodium/configure" ]] ||
    (cd "$work/src/libsodium" && autoreconf -fi > "$work/build/libsodium.autoreconf.log" 2>&1) ||
    { tail -20 "$work/build/libsodium.autoreconf.log" >&2; exit 1; }
  (cd "$work/build/libsodium" && "$work/src/libsodium/configure" --host="$triple" --prefix="$prefix" \
      --enable-shared --disable-static CC="$triple-gcc-posix" > ../libsodium.configure.log 2>&1 \
    && make -j"$jobs" > ../libsodium.build.log 2>&1 && make install > /dev/null) \
    || { tail -40 "$work/build/libsodium.build.log" "$work/build/libsodium.configure.log" >&2 2>/dev/null; exit 1; }
  mark libsodium
fi
done_step qcoro || qcoro_source
# QCoro 0.8 marks only part of its classes for export, and its headers' templates use the rest.
cmake_step qcoro "$work/src/qcoro" -DCMAKE_TOOLCHAIN_FILE="$qt_toolchain" "${host_args[@]}" \
  -DBUILD_SHARED_LIBS=ON -DCMAKE_SHARED_LINKER_FLAGS=-Wl,--export-all-symbols -DUSE_QT_VERSION=6 -DBUILD_TESTING=OFF -DQCORO_BUILD_EXAMPLES=OFF \
  -DQCORO_WITH_QTDBUS=OFF -DQCORO_WITH_QTWEBSOCKETS=OFF -DQCORO_WITH_QTTEST=OFF -DQCORO_WITH_QTQUICK=OFF \
  -DQCORO_WITH_QML=ON -DQCORO_WITH_QTNETWORK=ON

# --- Licences of what the bundle ships, for the credits page ----------------------------------
# Taken from the sources just built (and the cross compiler's runtime the bundle carries), with
# an index the app's build reads: share/licences/index.json.
if ! done_step licences; then
  rm -rf "$prefix/share/licences"
  python3 - "$work/src" "$prefix/share/licences" <<'PY' || exit 1
import json, os, shutil, sys
src, out = sys.argv[1], sys.argv[2]
os.makedirs(out)
index = []
def add(key, name, path, copyright=""):
    with open(path, encoding="utf-8", errors="replace") as f:
        text = f.read().strip()
    if copyright:
        text = copyright.strip() + "\n\n" + text
    with open(os.path.join(out, key + ".txt"), "w", encoding="utf-8") as f:
        f.write(text + "\n")
    index.append({"id": key, "name": name, "file": key + ".txt"})
add("qt", "Qt", os.path.join(src, "qtbase/LICENSES/LGPL-3.0-only.txt"))
add("qcoro", "QCoro", os.path.join(src, "qcoro/LICENSES/MIT.txt"))
add("curl", "libcurl", os.path.join(src, "curl/COPYING"))
add("libsodium", "libsodium", os.path.join(src, "libsodium/LICENSE"))
add("mingw-gcc-runtime", "GCC runtime (libstdc++, libgcc)", "/usr/share/doc/gcc-mingw-w64-base/copyright")
add("mingw-winpthreads", "MinGW-w64 runtime (winpthreads)", "/usr/share/doc/mingw-w64-common/copyright")
# Third-party code compiled into the Qt libraries of this configuration.
bundled = ["qtbase/src/3rdparty/" + d for d in ("blake2", "double-conversion", "easing", "freetype", "harfbuzz-ng",
           "icc", "libjpeg", "libpng", "md4", "md4c", "md5", "pcre2", "rfc6234", "sha1", "sha3", "tinycbor", "zlib")]
bundled += ["qtdeclarative/src/3rdparty/masm", "qtsvg/src/svg", "qt5compat/src/core5/codecs"]
for d in bundled:
    folder = os.path.join(src, d)
    with open(os.path.join(folder, "qt_attribution.json"), encoding="utf-8") as f:
        entries = json.loads(f.read(), strict=False)
    for e in entries if isinstance(entries, list) else [entries]:
        files = e.get("LicenseFile") or e.get("LicenseFiles") or []
        for i, lf in enumerate(files if isinstance(files, list) else [files]):
            key = "qt-" + e["Id"] + ("-%d" % i if i else "")
            if any(x["id"] == key for x in index):
                continue
            add(key, e.get("Name", e["Id"]) + " (in Qt)", os.path.join(folder, lf), e.get("Copyright", ""))
with open(os.path.join(out, "index.json"), "w", encoding="utf-8") as f:
    json.dump(index, f, indent=1)
PY
  mark licences
fi

size=$(du -sm "$prefix" | cut -f1)
elapsed=$(( $(date +%s) - $(cat "$work/stamps/.started") ))
if ((upgraded)); then
  echo "recipe $recipe: QCoro rebuilt $(date -u +%Y-%m-%dT%H:%MZ)" >> "$prefix/BUILD-INFO"
else {
  echo "Qt 6.4.2 for $triple (posix threads, shared, Release) with curl, libsodium, QCoro"
  echo "built $(date -u +%Y-%m-%dT%H:%MZ) with -j$jobs, $((elapsed / 60)) min from the first step, ${size} MB"
} > "$prefix/BUILD-INFO"
fi
echo "$recipe" > "$prefix/.complete"
log "complete: $prefix (${size} MB, $((elapsed / 60)) min)"
[[ "${VELMORA_QT_WIN_KEEP:-0}" == 1 ]] || rm -rf "$work"
