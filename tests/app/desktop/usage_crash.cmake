# The child process of the usage crash test: saves in a loop until the test kills it. Built
# from the store's own sources rather than the whole app library, so that each of the many
# children starts quickly.
find_package(QCoro6 REQUIRED COMPONENTS Core)
add_executable(usage_crash_child
  ${CMAKE_CURRENT_LIST_DIR}/usage_crash_child.cpp
  ${CMAKE_SOURCE_DIR}/app/desktop/usage_store.cpp
  ${CMAKE_SOURCE_DIR}/app/core/data_dir.cpp
  ${CMAKE_SOURCE_DIR}/app/core/data_file.cpp
  ${CMAKE_SOURCE_DIR}/app/core/file_access.cpp
  ${CMAKE_SOURCE_DIR}/app/core/file_access_posix.cpp
  ${CMAKE_SOURCE_DIR}/app/core/format.cpp
  ${CMAKE_SOURCE_DIR}/app/core/shutdown.cpp
  ${CMAKE_SOURCE_DIR}/app/core/preference_enums.h
  ${CMAKE_SOURCE_DIR}/app/core/format.h)
target_link_libraries(usage_crash_child PRIVATE vlm_options)
set_target_properties(usage_crash_child PROPERTIES AUTOMOC ON)
target_link_libraries(usage_crash_child PRIVATE vlm_engine_core Qt6::Core Qt6::Qml QCoro6::Core)
target_include_directories(usage_crash_child PRIVATE ${CMAKE_SOURCE_DIR}/app ${CMAKE_SOURCE_DIR}/tests/app/support)
add_dependencies(app_desktop_usage_crash_test usage_crash_child)
target_compile_definitions(app_desktop_usage_crash_test PRIVATE
  USAGE_CRASH_CHILD="$<TARGET_FILE:usage_crash_child>")
