# Cross-compiling toolchain for the Windows host: mingw-w64 (x86_64, posix threads, so that
# std::thread and std::mutex exist), statically linked, tests run under Wine.
#   cmake -S . -B build-win32 -G Ninja -DVELMORA_WIN32_CROSS=ON \
#         -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(_vlm_triple x86_64-w64-mingw32)

set(CMAKE_C_COMPILER ${_vlm_triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${_vlm_triple}-g++-posix)
set(CMAKE_RC_COMPILER ${_vlm_triple}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${_vlm_triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# No mingw runtime DLLs to ship or to find under Wine (the host's tests; the program built with
# Qt shares Qt's runtime DLLs instead).
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Qt for Windows from tools/build-qt-win.sh: VELMORA_QT_WIN is its prefix. With it the host gets
# the real view and the app library; without it, its test view. Qt's host tools (moc, rcc,
# qmlcachegen) are the build machine's own Qt of the same version.
if(VELMORA_QT_WIN)
  list(APPEND CMAKE_FIND_ROOT_PATH ${VELMORA_QT_WIN})
  set(QT_HOST_PATH /usr CACHE PATH "")
  set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake CACHE PATH "")
endif()

# Every cross-built test binary runs through Wine.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../tests/host/win32/wine_run.sh)

# After project(): GoogleTest built from Debian's sources for this target, and the test
# registration that runs binaries under Wine.
set(CMAKE_PROJECT_Velmora_INCLUDE ${CMAKE_CURRENT_LIST_DIR}/../tests/host/win32/cross_setup.cmake)
