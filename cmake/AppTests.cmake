# Registers every *_test.cpp below the calling folder as its own test binary linked with the
# app library. A name ending in _xvfb_test runs under Xvfb (GL). Any *.cmake file in the
# folder is included too, for tests that need more (servers, fixtures).
function(vlm_app_tests prefix)
  file(GLOB_RECURSE _tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  foreach(t IN LISTS _tests)
    get_filename_component(name ${t} NAME_WE)
    set(extra)
    if(name MATCHES "_xvfb_test$")
      set(extra XVFB)
    endif()
    vlm_add_test(${prefix}_${name} QT ${extra} SOURCES ${t} LIBS app Qt6::Test)
    target_include_directories(${prefix}_${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/app/support)
  endforeach()
endfunction()
