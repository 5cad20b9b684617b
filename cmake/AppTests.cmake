# vlm_app_tests(prefix file ...): each listed *_test.cpp (relative to the calling folder) is a
# test binary of its own linked with the app library. A name ending in _xvfb_test runs under
# Xvfb (GL). They share a main that also switches frame pacing off (app_test_main.cpp).
if(NOT TARGET vlm_app_test_main)
  add_library(vlm_app_test_main STATIC ${CMAKE_SOURCE_DIR}/tests/app/support/app_test_main.cpp)
  target_link_libraries(vlm_app_test_main PRIVATE vlm_options)
  target_link_libraries(vlm_app_test_main PUBLIC GTest::gtest Qt6::Widgets app)
endif()

function(vlm_app_tests prefix)
  list(TRANSFORM ARGN PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/ OUTPUT_VARIABLE _tests)
  foreach(t IN LISTS _tests)
    get_filename_component(name ${t} NAME_WE)
    set(extra)
    if(name MATCHES "_xvfb_test$")
      set(extra XVFB)
    endif()
    vlm_add_test(${prefix}_${name} QT ${extra} MAIN vlm_app_test_main SOURCES ${t} LIBS app Qt6::Test)
    target_include_directories(${prefix}_${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/app/support)
  endforeach()
endfunction()
