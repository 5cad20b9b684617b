# Licence records of what the app library ships, made when CMake configures: every library it
# links or opens at run time (followed through imported targets), the QML modules its pages
# import, libcurl's TLS backend and the stroke icon set. The texts come from the installed
# packages (gather_licences.py); records.json and linked.json go into the app's resources, and a
# test fails when a linked library has no licence text, so nothing new ships without its licence.
#
# Included from app/features; runs at the end of the app folder, once every
# target_link_libraries(app ...) has been seen.

# Names on the credits page for libraries whose target name says little.
function(_vlm_licence_display target out)
  set(names "PkgConfig::CURL=libcurl" "PkgConfig::SODIUM=libsodium")
  foreach(pair IN LISTS names)
    string(REPLACE "=" ";" kv "${pair}")
    list(GET kv 0 k)
    list(GET kv 1 v)
    if(k STREQUAL target)
      set(${out} "${v}" PARENT_SCOPE)
      return()
    endif()
  endforeach()
  if(target MATCHES "^Qt6::(.+)$")
    # QuickControls2 -> Quick Controls 2, OpenGL stays
    string(REGEX REPLACE "([a-z])([A-Z][a-z]|[0-9])" "\\1 \\2" pretty "${CMAKE_MATCH_1}")
    set(${out} "Qt ${pretty}" PARENT_SCOPE)
  elseif(target MATCHES "^QCoro6::(.+)$")
    set(${out} "QCoro ${CMAKE_MATCH_1}" PARENT_SCOPE)
  else()
    set(${out} "${target}" PARENT_SCOPE)
  endif()
endfunction()

# The file of an imported library target, or "" when it has none.
function(_vlm_licence_file target out)
  set(file "")
  get_target_property(type ${target} TYPE)
  if(NOT type STREQUAL "INTERFACE_LIBRARY")
    get_target_property(configs ${target} IMPORTED_CONFIGURATIONS)
    set(props)
    foreach(config IN LISTS configs)
      list(APPEND props IMPORTED_LOCATION_${config})
    endforeach()
    foreach(prop ${props} IMPORTED_LOCATION)
      get_target_property(loc ${target} ${prop})
      if(loc AND EXISTS "${loc}")
        set(file "${loc}")
        break()
      endif()
    endforeach()
  endif()
  if(NOT file)
    # pkg-config targets carry the library's path among their link items.
    get_target_property(items ${target} INTERFACE_LINK_LIBRARIES)
    foreach(item IN LISTS items)
      if(IS_ABSOLUTE "${item}" AND EXISTS "${item}")
        set(file "${item}")
        break()
      endif()
    endforeach()
  endif()
  set(${out} "${file}" PARENT_SCOPE)
endfunction()

function(_vlm_licence_records)
  # Linked by every program, or part of the system the app runs on: not ours to ship.
  set(platform Threads::Threads OpenGL::GL OpenGL::EGL OpenGL::OpenGL OpenGL::GLX WrapOpenGL::WrapOpenGL
    XKB::XKB Vulkan::Vulkan Vulkan::Headers WrapVulkanHeaders::WrapVulkanHeaders)
  set(wanted "")
  set(queue)
  get_target_property(direct app LINK_LIBRARIES)
  # Libraries the app opens at run time instead of linking ship with it all the same.
  get_property(loaded GLOBAL PROPERTY VELMORA_LOADED_LIBRARIES)
  list(APPEND queue ${direct} ${loaded})
  set(seen)
  while(queue)
    list(POP_FRONT queue item)
    if(item MATCHES "^\\$<LINK_ONLY:(.+)>$")
      set(item "${CMAKE_MATCH_1}")
    endif()
    if(item MATCHES "^\\$<" OR item IN_LIST seen OR item IN_LIST platform)
      continue()
    endif()
    list(APPEND seen "${item}")
    if(NOT TARGET "${item}")
      continue()  # flags and system libraries named by bare name (dl, m, -pthread)
    endif()
    get_target_property(imported ${item} IMPORTED)
    get_target_property(next ${item} INTERFACE_LINK_LIBRARIES)
    if(next)
      list(APPEND queue ${next})
    endif()
    if(NOT imported)
      get_target_property(own ${item} LINK_LIBRARIES)
      if(own)
        list(APPEND queue ${own})
      endif()
      continue()  # our own code
    endif()
    _vlm_licence_file(${item} file)
    get_target_property(type ${item} TYPE)
    if(NOT file AND type STREQUAL "INTERFACE_LIBRARY")
      continue()  # a bundle of settings, not a library
    endif()
    _vlm_licence_display(${item} display)
    string(APPEND wanted "{\"name\": \"${display}\", \"library\": \"${item}\", \"file\": \"${file}\"},\n")
  endwhile()

  # libcurl's TLS backend ships with it.
  find_library(VELMORA_TLS_LIBRARY NAMES ssl libssl)
  string(APPEND wanted "{\"name\": \"OpenSSL\", \"library\": \"OpenSSL (libcurl TLS)\", \"file\": \"${VELMORA_TLS_LIBRARY}\"},\n")

  # QML modules the pages import are shipped as plugins.
  get_target_property(qmake Qt6::qmake IMPORTED_LOCATION)
  execute_process(COMMAND ${qmake} -query QT_INSTALL_QML OUTPUT_VARIABLE qml_dir OUTPUT_STRIP_TRAILING_WHITESPACE)
  get_property(qml_files GLOBAL PROPERTY VELMORA_QML_FILES)
  set(imports)
  foreach(f IN LISTS qml_files)
    file(STRINGS ${f} lines REGEX "^import [A-Za-z]")
    foreach(line IN LISTS lines)
      if(line MATCHES "^import ([A-Za-z0-9_.]+)")
        list(APPEND imports ${CMAKE_MATCH_1})
      endif()
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES imports)
  list(SORT imports)
  foreach(uri IN LISTS imports)
    if(uri STREQUAL "Velmora")
      continue()
    endif()
    string(REPLACE "." "/" path "${uri}")
    set(qmldir "${qml_dir}/${path}/qmldir")
    if(NOT EXISTS "${qmldir}")
      set(qmldir "")
    endif()
    string(APPEND wanted "{\"name\": \"Qt QML module ${uri}\", \"library\": \"QML ${uri}\", \"file\": \"${qmldir}\"},\n")
  endforeach()

  # The stroke icons (npm package): its licence file sits beside them.
  string(APPEND wanted "{\"name\": \"Lucide icons\", \"library\": \"lucide-static\", \"licence\": \"${VELMORA_NPM_MODULES}/lucide-static/LICENSE\"}\n")

  set(out_dir ${CMAKE_CURRENT_BINARY_DIR}/licences_stage/assets/licences)
  file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/licences_wanted.json "[\n${wanted}]\n")
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  execute_process(COMMAND ${Python3_EXECUTABLE} ${VELMORA_CREDITS_DIR}/gather_licences.py
                          ${CMAKE_CURRENT_BINARY_DIR}/licences_wanted.json ${out_dir}
                  RESULT_VARIABLE rc ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "licence records: ${err}")
  elseif(err)
    message(WARNING "licence records: ${err}")
  endif()
  qt_add_resources(app velmora_licences PREFIX "/" BASE ${CMAKE_CURRENT_BINARY_DIR}/licences_stage
    FILES ${out_dir}/records.json ${out_dir}/linked.json)
endfunction()

set(VELMORA_CREDITS_DIR ${CMAKE_CURRENT_LIST_DIR} CACHE INTERNAL "")
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR}/app CALL _vlm_licence_records)
