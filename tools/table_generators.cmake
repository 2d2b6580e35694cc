# The colour names of the board in words, worked out at build time by the
# CIEDE2000 difference of the terminal's colour choice. The page's build
# needs them too, and has no terminal host: the tool compiles that choice
# itself, and there node runs it.
add_executable(glow_generate_colour_names ${PROJECT_SOURCE_DIR}/tools/generate_colour_names.cpp
  ${PROJECT_SOURCE_DIR}/platform/hosts/terminal/colour_choice.cpp)
target_link_libraries(glow_generate_colour_names PRIVATE glow_screen)
set_target_properties(glow_generate_colour_names PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/tools)
if(EMSCRIPTEN)
  target_link_options(glow_generate_colour_names PRIVATE -sENVIRONMENT=node -sNODERAWFS=1 -sSINGLE_FILE)
endif()
