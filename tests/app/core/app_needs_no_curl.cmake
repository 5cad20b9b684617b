# Fails when the app library names libcurl as a needed library or leaves curl functions for
# the loader to bind: libcurl is opened at the first request, so that starting the program
# does not load it and its dependencies.
#   cmake -DREADELF=<readelf> -DAPP=<app.so> -P app_needs_no_curl.cmake

# readelf's output with `flags`, or a failure when it does not show `sane` (a table always there),
# so that a readelf that printed nothing cannot pass.
function(read_elf flags sane out)
  execute_process(COMMAND ${READELF} ${flags} -W ${APP} OUTPUT_VARIABLE text RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0 OR NOT text MATCHES "${sane}")
    message(FATAL_ERROR "could not read ${flags} of ${APP} (readelf: ${rc})")
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

read_elf(-d "\\(NEEDED\\)[^\n]*libQt6Core" dynamic)
string(REGEX MATCHALL "\\(NEEDED\\)[^\n]*curl[^\n]*" needed "${dynamic}")
if(needed)
  message(FATAL_ERROR "${APP} links libcurl: ${needed}")
endif()

read_elf(--dyn-syms " UND " symbols)
string(REGEX MATCHALL " UND curl_[A-Za-z_]+" unbound "${symbols}")
if(unbound)
  message(FATAL_ERROR "${APP} calls curl functions directly instead of through the loader:${unbound}")
endif()
