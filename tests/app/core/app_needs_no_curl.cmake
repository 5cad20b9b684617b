# Fails when the app library names libcurl as a needed library or leaves curl functions for
# the loader to bind: libcurl is opened at the first request, so that starting the program
# does not load it and its dependencies.
#   cmake -DREADELF=<readelf> -DAPP=<app.so> -P app_needs_no_curl.cmake
execute_process(COMMAND ${READELF} -d -W ${APP} OUTPUT_VARIABLE dynamic RESULT_VARIABLE rc)
if(NOT rc EQUAL 0 OR NOT dynamic MATCHES "\\(NEEDED\\)[^\n]*libQt6Core")
  message(FATAL_ERROR "could not read the needed libraries of ${APP} (readelf: ${rc})")
endif()
string(REGEX MATCHALL "\\(NEEDED\\)[^\n]*curl[^\n]*" needed "${dynamic}")
if(needed)
  message(FATAL_ERROR "${APP} links libcurl: ${needed}")
endif()

execute_process(COMMAND ${READELF} --dyn-syms -W ${APP} OUTPUT_VARIABLE symbols RESULT_VARIABLE rc)
if(NOT rc EQUAL 0 OR NOT symbols MATCHES " UND ")
  message(FATAL_ERROR "could not read the dynamic symbols of ${APP} (readelf: ${rc})")
endif()
string(REGEX MATCHALL " UND curl_[A-Za-z_]+" unbound "${symbols}")
if(unbound)
  message(FATAL_ERROR "${APP} calls curl functions directly instead of through the loader:${unbound}")
endif()
