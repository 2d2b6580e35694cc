# The hardening that Debian builds its packages with: fortified C library
# calls where the code is optimised, and relocations bound and made read-only
# at start. Not in the sanitizer and fuzzing builds, which bring their own
# checks.
if(NOT GLOW_SANITIZE AND NOT GLOW_FUZZ)
  add_compile_options($<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-D_FORTIFY_SOURCE=2>)
  add_link_options(LINKER:-z,relro,-z,now)
endif()
