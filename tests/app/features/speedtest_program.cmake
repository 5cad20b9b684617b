# The real program's speed test against a local nginx, under Xvfb, driven by key presses, in a
# network namespace of its own where the machine allows one.
add_test(NAME app_features_program_speedtest_e2e
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/speedtest/program_speedtest_e2e.sh
          $<TARGET_FILE:velmora> ${CMAKE_BINARY_DIR}/speedtest-nginx)
set_tests_properties(app_features_program_speedtest_e2e PROPERTIES
  FIXTURES_REQUIRED speedtest_nginx LABELS speedtest TIMEOUT 320 RUN_SERIAL TRUE SKIP_RETURN_CODE 77)
