# Lays out the folder a Windows user unzips and runs (cmake -P, from the velmora_bundle target):
#   Velmora.exe, qt.conf, data/app.so, the DLLs they and the plug-ins import (Qt, libsodium,
#   the compiler's runtime), libcurl (opened by full path from this folder), the platform, image,
#   TLS and network plug-ins and the QML modules the pages import.
# Inputs: BUNDLE (the folder), PROGRAM, APP_LIBRARY, QT_PREFIX, OBJDUMP, RUNTIME_DIRS ('|'-separated
# folders holding the compiler's runtime DLLs), STRIP (optional: the debug sections a user never
# needs go, 297 MB down to about 70 MB; the build tree keeps them).
cmake_policy(VERSION 3.25)
foreach(v BUNDLE PROGRAM APP_LIBRARY QT_PREFIX OBJDUMP)
  if(NOT ${v})
    message(FATAL_ERROR "WinBundle.cmake: ${v} is not set")
  endif()
endforeach()

file(REMOVE_RECURSE ${BUNDLE})
file(MAKE_DIRECTORY ${BUNDLE}/data ${BUNDLE}/plugins ${BUNDLE}/qml)
file(COPY ${PROGRAM} DESTINATION ${BUNDLE})
file(COPY ${APP_LIBRARY} DESTINATION ${BUNDLE}/data)

# Qt looks for qt.conf beside the program; paths in it are relative to this folder.
file(WRITE ${BUNDLE}/qt.conf "[Paths]\nPrefix = .\nPlugins = plugins\nQmlImports = qml\n")

set(_plugins platforms/qwindows.dll tls/qschannelbackend.dll tls/qcertonlybackend.dll
  networkinformation/qnetworklistmanager.dll iconengines/qsvgicon.dll
  imageformats/qsvg.dll imageformats/qico.dll imageformats/qjpeg.dll imageformats/qgif.dll)
foreach(p IN LISTS _plugins)
  if(EXISTS ${QT_PREFIX}/plugins/${p})
    get_filename_component(dir ${p} DIRECTORY)
    file(COPY ${QT_PREFIX}/plugins/${p} DESTINATION ${BUNDLE}/plugins/${dir})
  elseif(p MATCHES "qwindows")
    message(FATAL_ERROR "WinBundle.cmake: ${QT_PREFIX}/plugins/${p} is missing")
  endif()
endforeach()

# QML modules: the pages import QtQuick (Controls with the Basic style, Templates, Shapes),
# QtQml and Qt5Compat.GraphicalEffects; their dependencies (Layouts, Window, models,
# WorkerScript) sit in the same trees.
foreach(m QtQml QtQuick Qt5Compat)
  if(NOT EXISTS ${QT_PREFIX}/qml/${m})
    message(FATAL_ERROR "WinBundle.cmake: ${QT_PREFIX}/qml/${m} is missing")
  endif()
  file(COPY ${QT_PREFIX}/qml/${m} DESTINATION ${BUNDLE}/qml
       PATTERN "*.qmltypes" EXCLUDE PATTERN "*.a" EXCLUDE)
endforeach()

file(GLOB _curl ${QT_PREFIX}/bin/libcurl*.dll)
if(NOT _curl)
  message(FATAL_ERROR "WinBundle.cmake: no libcurl DLL in ${QT_PREFIX}/bin")
endif()
file(COPY ${_curl} DESTINATION ${BUNDLE})

# Every DLL that the program, the app library, libcurl and the plug-ins import, followed
# through the DLLs found; system DLLs are Windows' own and are not found in these folders.
string(REPLACE "|" ";" RUNTIME_DIRS "${RUNTIME_DIRS}")
set(_search ${QT_PREFIX}/bin ${RUNTIME_DIRS})
file(GLOB_RECURSE _queue ${BUNDLE}/*.exe ${BUNDLE}/*.dll ${BUNDLE}/data/*.so)
set(_seen)
while(_queue)
  list(POP_FRONT _queue _image)
  execute_process(COMMAND ${OBJDUMP} -p ${_image} OUTPUT_VARIABLE _dump RESULT_VARIABLE _rc)
  if(NOT _rc EQUAL 0)
    message(FATAL_ERROR "WinBundle.cmake: cannot read ${_image}")
  endif()
  string(REGEX MATCHALL "DLL Name: [^\n]+" _names "${_dump}")
  foreach(_line IN LISTS _names)
    string(REGEX REPLACE "DLL Name: " "" _dll "${_line}")
    string(STRIP "${_dll}" _dll)
    string(TOLOWER "${_dll}" _key)
    if(_key IN_LIST _seen)
      continue()
    endif()
    list(APPEND _seen ${_key})
    foreach(dir IN LISTS _search)
      if(EXISTS ${dir}/${_dll})
        file(COPY ${dir}/${_dll} DESTINATION ${BUNDLE})
        list(APPEND _queue ${BUNDLE}/${_dll})
        break()
      endif()
    endforeach()
  endforeach()
endwhile()

if(STRIP)
  file(GLOB_RECURSE _images ${BUNDLE}/*.exe ${BUNDLE}/*.dll ${BUNDLE}/data/*.so)
  foreach(_image IN LISTS _images)
    execute_process(COMMAND ${STRIP} --strip-debug ${_image} RESULT_VARIABLE _rc)
    if(NOT _rc EQUAL 0)
      message(FATAL_ERROR "WinBundle.cmake: cannot strip ${_image}")
    endif()
  endforeach()
endif()
