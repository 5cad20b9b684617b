# The scheme test compares with the reference package run by Node.
if(TARGET app_core_hct_test)
  target_compile_definitions(app_core_hct_test PRIVATE VLM_NPM_DIR="${VELMORA_NPM_MODULES}")
endif()
