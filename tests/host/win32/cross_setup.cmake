# Runs right after project() in the cross build (set by cmake/mingw-w64.cmake).
# GoogleTest comes from Debian's source package, built for Windows with the same compiler;
# a small package file lets the ordinary find_package(GTest) see these targets.
if(NOT VELMORA_WIN32_CROSS)
  message(FATAL_ERROR "cmake/mingw-w64.cmake is for the Windows cross build: add -DVELMORA_WIN32_CROSS=ON")
endif()
set(VELMORA_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources for the cross build")
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(gtest_force_shared_crt OFF CACHE BOOL "" FORCE)
add_subdirectory(${VELMORA_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
set(_vlm_gtest_pkg ${CMAKE_BINARY_DIR}/gtest-package)
file(WRITE ${_vlm_gtest_pkg}/GTestConfig.cmake
  "# GoogleTest targets are built inside this project (cross build).\nset(GTest_FOUND TRUE)\n")
set(GTest_DIR ${_vlm_gtest_pkg} CACHE PATH "" FORCE)
