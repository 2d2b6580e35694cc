# The tools that work tables out at build time: the choice of colours as
# the eye judges them (CIEDE2000), the terminal host's colour tables and the
# colour names of the board in words. The page's build needs the names too:
# there node runs the tool.
add_library(glow_xterm_colour_choice STATIC ${PROJECT_SOURCE_DIR}/tools/xterm_colour_choice.cpp)
target_link_libraries(glow_xterm_colour_choice PUBLIC glow_screen)

if(NOT EMSCRIPTEN)
  add_executable(glow_generate_colour_tables ${PROJECT_SOURCE_DIR}/tools/generate_colour_tables.cpp)
  target_link_libraries(glow_generate_colour_tables PRIVATE glow_xterm_colour_choice)
endif()

add_executable(glow_generate_colour_names ${PROJECT_SOURCE_DIR}/tools/generate_colour_names.cpp)
target_link_libraries(glow_generate_colour_names PRIVATE glow_xterm_colour_choice)
if(EMSCRIPTEN)
  target_link_options(glow_generate_colour_names PRIVATE -sENVIRONMENT=node -sNODERAWFS=1 -sSINGLE_FILE)
endif()
# Beside the other tools of the build.
set_target_properties(glow_generate_colour_names PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/tools)
if(TARGET glow_generate_colour_tables)
  set_target_properties(glow_generate_colour_tables PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/tools)
endif()
