# Writes the page's shell file (SHELL_OUT) from page.html (SHELL_IN) with the
# icon link that the page_icon program prints (run with NODE) in place of
# the {{{ ICON }}} mark.
execute_process(COMMAND ${NODE} ${ICON_PROGRAM} OUTPUT_VARIABLE icon_link COMMAND_ERROR_IS_FATAL ANY)
string(STRIP "${icon_link}" icon_link)
file(READ ${SHELL_IN} shell)
string(REPLACE "{{{ ICON }}}" "${icon_link}" shell "${shell}")
file(WRITE ${SHELL_OUT} "${shell}")
