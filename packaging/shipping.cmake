# The two programs that `make install` and the package ship are linked with
# link-time optimisation and without the functions and data nothing calls
# (the editor links the script reader's library but never reads a script):
# 354 instead of 498 KiB stripped for the editor, 174 instead of 222 for the
# replay tool, and the replay tool's longest script runs in 0.54 s instead
# of 0.77. Optimising for size (-Os) would make them 242 and 126 KiB but
# that script 40 % slower, so they keep the build's optimisation level.
# Every object is compiled with its link-time form beside its machine code
# (fat), so that the tests link as fast as before. GCC's only: the fuzzing
# build uses clang, and the sanitizer build is not shipped.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND NOT GLOW_SANITIZE AND NOT GLOW_FUZZ)
  add_compile_options(-ffunction-sections -fdata-sections
                      $<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-flto=auto$<SEMICOLON>-ffat-lto-objects>)
  function(glow_shipped_program target)
    target_link_options(${target} PRIVATE LINKER:--gc-sections
                        $<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-flto=auto>)
  endfunction()
else()
  function(glow_shipped_program target)
  endfunction()
endif()
