# Test registration for the Windows configuration. Cross-compiled, every test binary runs under
# Wine through wine_run.sh (CMake's cross-compiling emulator), inside one Wine session per ctest
# run that the fixture tests win32_wine_start / win32_wine_stop open and close; on Windows the
# binaries run directly.
set(VELMORA_WINEPREFIX ${CMAKE_BINARY_DIR}/wine-prefix CACHE INTERNAL "The Wine prefix of the cross-built tests")

function(vlm_cross_test_properties name timeout)
  set_tests_properties(${name} PROPERTIES TIMEOUT ${timeout})
  if(CMAKE_CROSSCOMPILING)
    set_tests_properties(${name} PROPERTIES
      FIXTURES_REQUIRED vlm_wine
      ENVIRONMENT "VLM_WINEPREFIX=${VELMORA_WINEPREFIX}")
  endif()
endfunction()

# Same signature as the native vlm_add_test; QT and XVFB tests do not exist in this build.
function(vlm_add_test name)
  cmake_parse_arguments(T "XVFB;QT" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  if(T_QT)
    message(FATAL_ERROR "${name}: Qt tests are not part of the Windows cross build")
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE vlm_options)
  target_link_libraries(${name} PRIVATE GTest::gtest GTest::gmock GTest::gtest_main ${T_LIBS})
  add_test(NAME ${name} COMMAND ${name})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  vlm_cross_test_properties(${name} ${T_TIMEOUT})
  if(T_LABELS)
    set_tests_properties(${name} PROPERTIES LABELS "${T_LABELS}")
  endif()
endfunction()
