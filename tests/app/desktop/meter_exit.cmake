# The meter's exit test runs the real program.
target_compile_definitions(app_desktop_meter_exit_xvfb_test PRIVATE VELMORA_PROGRAM="$<TARGET_FILE:velmora>")
add_dependencies(app_desktop_meter_exit_xvfb_test velmora app)
set_tests_properties(app_desktop_meter_exit_xvfb_test PROPERTIES TIMEOUT 120)
