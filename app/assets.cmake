# The app's bundled assets: the Manrope and Outfit fonts with their OFL texts and the stroke
# icons the pages use. Nothing here is committed: the files come from Debian's fonts-manrope
# and the npm packages installed by tools/deps.sh, and are copied into a Qt resource of the
# app library (":/assets/...") when CMake configures.

set(_stage ${CMAKE_CURRENT_BINARY_DIR}/assets_stage)
set(_asset_files)

# --- Fonts -------------------------------------------------------------------------------
set(VELMORA_MANROPE_DIR /usr/share/fonts/truetype/manrope CACHE PATH "Manrope font files (fonts-manrope)")
set(VELMORA_MANROPE_LICENCE /usr/share/doc/fonts-manrope/copyright CACHE FILEPATH
    "Manrope's licence: Debian's copyright file of fonts-manrope, or the font's own OFL.txt")
set(_manrope_copyright ${VELMORA_MANROPE_LICENCE})
foreach(weight Regular Medium SemiBold Bold ExtraBold)
  set(_src ${VELMORA_MANROPE_DIR}/Manrope-${weight}.ttf)
  if(NOT EXISTS ${_src})
    message(FATAL_ERROR "Manrope font missing: ${_src} (run tools/deps.sh)")
  endif()
  configure_file(${_src} ${_stage}/assets/fonts/manrope/Manrope-${weight}.ttf COPYONLY)
  list(APPEND _asset_files assets/fonts/manrope/Manrope-${weight}.ttf)
endforeach()

# Debian ships the OFL inside the package's machine-readable copyright file: take the
# licence body (indented, "." for blank lines) and put the copyright lines above it.
if(NOT EXISTS ${_manrope_copyright})
  message(FATAL_ERROR "Manrope licence missing: ${_manrope_copyright}")
endif()
configure_file(${_manrope_copyright} ${_stage}/manrope-copyright COPYONLY)
file(STRINGS ${_manrope_copyright} _lines)
set(_ofl "Copyright 2018-2020 Mikhail Sharanda\nCopyright 2018 The Manrope Project Authors\n\nThis Font Software is licensed under the SIL Open Font License, Version 1.1.\n\n")
set(_in_licence FALSE)
file(READ ${_manrope_copyright} _head LIMIT 7)
if(NOT _head STREQUAL "Format:")
  # The font's own OFL.txt (a Windows machine has no Debian copyright file): taken as it is.
  file(READ ${_manrope_copyright} _ofl)
  set(_lines)
endif()
foreach(_line IN LISTS _lines)
  if(_line MATCHES "^License: OFL-1.1")
    set(_in_licence TRUE)
  elseif(_in_licence)
    if(_line MATCHES "^ \\.$")
      string(APPEND _ofl "\n")
    elseif(_line MATCHES "^ (.*)$")
      string(APPEND _ofl "${CMAKE_MATCH_1}\n")
    else()
      set(_in_licence FALSE)
    endif()
  endif()
endforeach()
string(FIND "${_ofl}" "SIL OPEN FONT LICENSE" _has_ofl)
if(_has_ofl LESS 0)
  message(FATAL_ERROR "No OFL text found in ${_manrope_copyright}")
endif()
file(CONFIGURE OUTPUT ${_stage}/assets/fonts/manrope/OFL.txt CONTENT "${_ofl}" @ONLY)
list(APPEND _asset_files assets/fonts/manrope/OFL.txt)

# Outfit: made from the .woff files (Qt 6.4 does not load its .woff2 files correctly) into
# TrueType at build time, since Windows' font loader refuses .woff; see the fontTools check below.
set(_outfit ${VELMORA_NPM_MODULES}/@fontsource/outfit)
set(_truetype_sources)
foreach(weight 400 500 600 700 800)
  set(_src ${_outfit}/files/outfit-latin-${weight}-normal.woff)
  if(NOT EXISTS ${_src})
    message(FATAL_ERROR "Outfit font missing: ${_src} (run tools/deps.sh)")
  endif()
  list(APPEND _truetype_sources "${_src}|assets/fonts/outfit/Outfit-${weight}.ttf")
endforeach()
configure_file(${_outfit}/LICENSE ${_stage}/assets/fonts/outfit/OFL.txt COPYONLY)
list(APPEND _asset_files assets/fonts/outfit/OFL.txt)

# --- Tabular-figure copies -------------------------------------------------------------
# Qt 6.4 cannot switch on the 'tnum' feature, so rolling figures use copies of the fonts whose
# default digits are the tabular ones ("Manrope Tabular", "Outfit Tabular"), made at build time
# with fontTools (Debian's python3-fonttools).
# The system's own Python first: a virtual environment's python3 ahead on PATH may lack it.
set(_font_python)
foreach(_candidate system configured)
  if(_candidate STREQUAL "system")
    if(NOT EXISTS /usr/bin/python3)
      continue()
    endif()
    set(_py /usr/bin/python3)
  else()
    set(_py ${VELMORA_PYTHON})
  endif()
  execute_process(COMMAND ${_py} -c "import fontTools" RESULT_VARIABLE _no_fonttools OUTPUT_QUIET ERROR_QUIET)
  if(_no_fonttools EQUAL 0)
    set(_font_python ${_py})
    break()
  endif()
endforeach()
if(NOT _font_python)
  message(FATAL_ERROR "fontTools is missing: install python3-fonttools (run tools/deps.sh)")
endif()
set(_tabular_tool ${CMAKE_SOURCE_DIR}/tools/tabular_figures.py)
set(_tabular_sources)
foreach(weight Regular Medium SemiBold Bold ExtraBold)
  list(APPEND _tabular_sources "${VELMORA_MANROPE_DIR}/Manrope-${weight}.ttf|assets/fonts/manrope/ManropeTabular-${weight}.ttf")
endforeach()
foreach(weight 400 500 600 700 800)
  list(APPEND _tabular_sources "${_outfit}/files/outfit-latin-${weight}-normal.woff|assets/fonts/outfit/OutfitTabular-${weight}.ttf")
endforeach()
foreach(pair IN LISTS _truetype_sources)
  string(REPLACE "|" ";" pair "${pair}")
  list(GET pair 0 _src)
  list(GET pair 1 _dst)
  add_custom_command(OUTPUT ${_stage}/${_dst}
    COMMAND ${_font_python} ${CMAKE_SOURCE_DIR}/tools/font_as_truetype.py ${_src} ${_stage}/${_dst}
    DEPENDS ${_src} ${CMAKE_SOURCE_DIR}/tools/font_as_truetype.py
    COMMENT "TrueType: ${_dst}")
  list(APPEND _asset_files ${_dst})
endforeach()
foreach(pair IN LISTS _tabular_sources)
  string(REPLACE "|" ";" pair "${pair}")
  list(GET pair 0 _src)
  list(GET pair 1 _dst)
  add_custom_command(OUTPUT ${_stage}/${_dst}
    COMMAND ${_font_python} ${_tabular_tool} ${_src} ${_stage}/${_dst}
    DEPENDS ${_src} ${_tabular_tool}
    COMMENT "Tabular figures: ${_dst}")
  list(APPEND _asset_files ${_dst})
endforeach()

# --- Stroke icons (lucide-static, ISC) -----------------------------------------------------
# The names pages use with AppIcon; add a name here when a page needs another icon.
set(VELMORA_ICONS
  # navigation
  square-activity gauge chart-pie history settings
  # network kinds
  wifi wifi-off antenna radio-tower ethernet-port shield shield-check lock-keyhole globe
  # arrows and actions
  arrow-down arrow-up arrow-down-to-line arrow-up-from-line arrow-right arrow-left
  chevron-right chevron-left chevron-down chevron-up
  play square x check circle-check circle-x circle-alert triangle-alert info
  share share-2 copy clipboard-copy download upload trash-2 refresh-cw rotate-ccw
  calendar calendar-range clock timer zap activity signal server map-pin
  external-link link mail bug message-square-text lightbulb heart star sparkles
  sun moon monitor palette bell bell-off power eye eye-off filter sliders-horizontal
  chart-line chart-column chart-bar chart-no-axes-column smartphone laptop database
  file-text image image-down save folder-open log-out plus minus ellipsis ellipsis-vertical
  shield-alert badge-check rocket gift scale
  # speed test ratings and result details
  tv gamepad-2 video list
  # usage page
  table hard-drive
  # settings page
  chevrons-up-down pencil scroll-text)
set(_icon_dir ${VELMORA_NPM_MODULES}/lucide-static/icons)
foreach(icon IN LISTS VELMORA_ICONS)
  if(EXISTS ${_icon_dir}/${icon}.svg)
    configure_file(${_icon_dir}/${icon}.svg ${_stage}/assets/icons/${icon}.svg COPYONLY)
    list(APPEND _asset_files assets/icons/${icon}.svg)
  else()
    message(WARNING "stroke icon not found: ${icon}")
  endif()
endforeach()
configure_file(${VELMORA_NPM_MODULES}/lucide-static/LICENSE ${_stage}/assets/icons/LICENSE.txt COPYONLY)
list(APPEND _asset_files assets/icons/LICENSE.txt)

set(_abs_assets)
foreach(f IN LISTS _asset_files)
  list(APPEND _abs_assets ${_stage}/${f})
endforeach()
# The font files are stored as they are: the font database reads them in place, where a
# compressed entry would be unpacked into a copy of its own for as long as the program runs.
set(_abs_fonts ${_abs_assets})
list(FILTER _abs_fonts INCLUDE REGEX "\\.ttf$")
list(FILTER _abs_assets EXCLUDE REGEX "\\.ttf$")
qt_add_resources(app velmora_assets PREFIX "/" BASE ${_stage} FILES ${_abs_assets})
qt_add_resources(app velmora_fonts PREFIX "/" BASE ${_stage} OPTIONS -no-compress FILES ${_abs_fonts})

# --- QML singletons of the shell ------------------------------------------------------------
foreach(_singleton AppDialogs)
  if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/qml/${_singleton}.qml)
    set_source_files_properties(${CMAKE_CURRENT_SOURCE_DIR}/qml/${_singleton}.qml PROPERTIES QT_QML_SINGLETON_TYPE TRUE)
  endif()
endforeach()
