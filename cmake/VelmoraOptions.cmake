# Compile and link options of our own targets. Each target takes them by linking vlm_options
# (PRIVATE), so that imported targets (GoogleTest, Qt) and the code Qt generates for us keep
# their own, and a target's flags can be read from the target alone.
add_library(vlm_options INTERFACE)
target_compile_options(vlm_options INTERFACE -Wall -Wextra
  # g++ 12 reports false "maybe uninitialized" paths inside std::variant moves at -O2.
  $<$<CXX_COMPILER_ID:GNU>:-Wno-maybe-uninitialized>)
# Qt's signals/slots/emit macros clash with other libraries' names; the code says Q_SIGNALS,
# Q_SLOTS and Q_EMIT.
target_compile_definitions(vlm_options INTERFACE QT_NO_KEYWORDS)

# AddressSanitizer and UndefinedBehaviorSanitizer (tools/test runs the suite once more in such
# a build with VELMORA_SANITIZE_RUN=1). GCC's "undefined" leaves out float-to-integer
# overflow, which the meter's arithmetic must never hit, so it is added.
if(VELMORA_SANITIZE)
  target_compile_options(vlm_options INTERFACE -fsanitize=address,undefined,float-cast-overflow
    -fno-sanitize-recover=undefined,float-cast-overflow -fno-omit-frame-pointer)
  target_link_options(vlm_options INTERFACE -fsanitize=address,undefined,float-cast-overflow)
endif()
