# The frame scheduler test again, with the pacing code built under AddressSanitizer, so that a
# ticker ticked after an earlier callback destroyed it is reported as a heap use-after-free.
add_executable(app_core_frame_scheduler_asan_test
  ${CMAKE_CURRENT_LIST_DIR}/frame_scheduler_test.cpp
  ${CMAKE_SOURCE_DIR}/app/core/frame_pacing.cpp
  ${CMAKE_SOURCE_DIR}/app/core/frame_pacing.h)
target_link_libraries(app_core_frame_scheduler_asan_test PRIVATE vlm_options)
set_target_properties(app_core_frame_scheduler_asan_test PROPERTIES AUTOMOC ON)
target_include_directories(app_core_frame_scheduler_asan_test PRIVATE ${CMAKE_SOURCE_DIR}/app)
target_compile_options(app_core_frame_scheduler_asan_test PRIVATE -fsanitize=address -fno-omit-frame-pointer)
target_link_options(app_core_frame_scheduler_asan_test PRIVATE -fsanitize=address)
target_link_libraries(app_core_frame_scheduler_asan_test PRIVATE GTest::gtest GTest::gtest_main Qt6::Quick)
add_test(NAME app_core_frame_scheduler_asan_test
  COMMAND ${VELMORA_TEST_RUNNER} $<TARGET_FILE:app_core_frame_scheduler_asan_test>)
set_tests_properties(app_core_frame_scheduler_asan_test PROPERTIES
  ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0:halt_on_error=1" TIMEOUT 120)
