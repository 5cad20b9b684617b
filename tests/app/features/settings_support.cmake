# Settings, support and credits tests that declare their own QObject stand-ins.
foreach(t app_features_update_section_test app_features_settings_page_test)
  if(TARGET ${t})
    set_target_properties(${t} PROPERTIES AUTOMOC ON)
  endif()
endforeach()
