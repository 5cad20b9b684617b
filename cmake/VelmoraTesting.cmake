# vlm_add_test(name SOURCES ... [LIBS ...] [XVFB] [QT] [MAIN target] [TIMEOUT s] [LABELS ...])
#   Builds a GoogleTest binary and registers it with CTest. Each run gets fresh, private
#   XDG_RUNTIME_DIR, XDG_DATA_HOME, XDG_CONFIG_HOME and TMPDIR folders (tests/run_isolated.sh).
#   QT: links a main that creates the Qt application first. XVFB: runs under xvfb-run with
#   the xcb platform (for GL); otherwise Qt runs offscreen. MAIN: the library with main() instead
#   (the app's tests have their own).
find_package(GTest REQUIRED)

set(VELMORA_TEST_RUNNER ${CMAKE_SOURCE_DIR}/tests/run_isolated.sh)

function(vlm_add_test name)
  cmake_parse_arguments(T "XVFB;QT" "TIMEOUT;MAIN" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE vlm_options)
  target_link_libraries(${name} PRIVATE GTest::gtest GTest::gmock ${T_LIBS})
  if(T_MAIN)
    target_link_libraries(${name} PRIVATE ${T_MAIN})
  elseif(T_QT)
    target_link_libraries(${name} PRIVATE vlm_qt_test_main)
  else()
    target_link_libraries(${name} PRIVATE GTest::gtest_main)
  endif()
  set(runner_args)
  if(T_XVFB)
    list(APPEND runner_args --xvfb)
  endif()
  add_test(NAME ${name} COMMAND ${VELMORA_TEST_RUNNER} ${runner_args} $<TARGET_FILE:${name}>)
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT})
  if(T_LABELS)
    set_tests_properties(${name} PROPERTIES LABELS "${T_LABELS}")
  endif()
endfunction()
