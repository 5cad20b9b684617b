# The product site for the update tests: the speed test's nginx fixture script with the update
# locations added (CTest fixture "update_nginx"). The tests find it through VLM_SPEEDTEST_NGINX.
set(_upd_nginx_dir ${CMAKE_BINARY_DIR}/update-nginx)
set(_upd_nginx_script ${CMAKE_CURRENT_SOURCE_DIR}/speedtest/nginx_fixture.sh)
set(_upd_nginx_env
  VLM_NGINX_EXTRA_CONF=${CMAKE_CURRENT_SOURCE_DIR}/update/site_locations.conf
  VLM_NGINX_EXTRA_INNER_CONF=${CMAKE_CURRENT_SOURCE_DIR}/update/site_inner_locations.conf)
add_test(NAME update_nginx_start COMMAND ${CMAKE_COMMAND} -E env ${_upd_nginx_env}
  bash ${_upd_nginx_script} start ${_upd_nginx_dir})
set_tests_properties(update_nginx_start PROPERTIES FIXTURES_SETUP update_nginx TIMEOUT 60)
add_test(NAME update_nginx_stop COMMAND bash ${_upd_nginx_script} stop ${_upd_nginx_dir})
set_tests_properties(update_nginx_stop PROPERTIES FIXTURES_CLEANUP update_nginx TIMEOUT 30)

foreach(t IN LISTS _update_tests)
  get_filename_component(name ${t} NAME_WE)
  if(TEST app_features_${name})
    set_tests_properties(app_features_${name} PROPERTIES
      FIXTURES_REQUIRED update_nginx
      ENVIRONMENT "VLM_SPEEDTEST_NGINX=${_upd_nginx_dir}"
      LABELS update)
  endif()
endforeach()
