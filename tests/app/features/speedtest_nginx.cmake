# A local nginx playing the speed-test service for the speed test tests: started
# once before them and stopped after them (CTest fixture "speedtest_nginx"). The test binaries
# find it through VLM_SPEEDTEST_NGINX, the folder that holds "port" and "ca.pem".
set(_st_nginx_dir ${CMAKE_BINARY_DIR}/speedtest-nginx)
set(_st_nginx_script ${CMAKE_CURRENT_SOURCE_DIR}/speedtest/nginx_fixture.sh)
add_test(NAME speedtest_nginx_start COMMAND bash ${_st_nginx_script} start ${_st_nginx_dir})
set_tests_properties(speedtest_nginx_start PROPERTIES FIXTURES_SETUP speedtest_nginx TIMEOUT 60)
add_test(NAME speedtest_nginx_stop COMMAND bash ${_st_nginx_script} stop ${_st_nginx_dir})
set_tests_properties(speedtest_nginx_stop PROPERTIES FIXTURES_CLEANUP speedtest_nginx TIMEOUT 30)

foreach(t IN LISTS _speedtest_tests)
  get_filename_component(name ${t} NAME_WE)
  if(TEST app_features_${name})
    set_tests_properties(app_features_${name} PROPERTIES
      FIXTURES_REQUIRED speedtest_nginx
      ENVIRONMENT "VLM_SPEEDTEST_NGINX=${_st_nginx_dir}"
      LABELS speedtest)
  endif()
endforeach()

# These move gigabytes over loopback through several TLS connections each: side by side they
# starve one another of CPU until a short phase sees no data at all. One at a time they each get
# the machine the other tests leave.
foreach(name http_client_test speed_test_controller_test speed_test_engine_test speed_test_screen_test)
  if(TEST app_features_${name})
    set_tests_properties(app_features_${name} PROPERTIES RESOURCE_LOCK loopback_bulk)
  endif()
endforeach()

# The accuracy test makes its own namespaces and nginx; it only needs the fixture's script.
if(TARGET app_features_accuracy_netns_test)
  target_compile_definitions(app_features_accuracy_netns_test PRIVATE
    VLM_SPEEDTEST_FIXTURE_SCRIPT="${_st_nginx_script}")
  set_tests_properties(app_features_accuracy_netns_test PROPERTIES FIXTURES_REQUIRED "" RUN_SERIAL TRUE)
endif()
