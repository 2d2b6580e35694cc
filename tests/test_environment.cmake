# The environment every test runs in, however CTest is started: by
# `make test`, or by hand in the build folder or any folder below it. The
# editors the tests start keep no boards (one test's kept board would put its
# notice on the next one's title screen) and would keep them in the build
# folder, never in the user's own state folder; the tests of keeping turn
# keeping on in folders of their own. A sanitizer build adds where its
# reports go. `make bench` runs in the same environment.
#
# CTest reads the test file of every folder before it runs a test, and the
# variables that a file included there sets are CTest's own environment,
# which every test inherits. The file is included in every folder of the
# build, so a test added anywhere has it without a word.

function(glow_give_every_test_its_environment)
  set(variables GLOWMARQUINT_KEEPING=off "XDG_STATE_HOME=${PROJECT_BINARY_DIR}/test-state")
  if(GLOW_SANITIZE)
    # Each process's report goes to a file of its own, so that one from an
    # editor a test started and whose end it does not look at is still seen
    # (make's sanitizer targets fail on any); the leak checker leaves out
    # what the system's libraries keep until the end.
    # The program's own handlers take the fault signals, as they do for a
    # user: the tests send them from outside and look at what they do.
    set(reports ${PROJECT_BINARY_DIR}/sanitizer-reports)
    set(sanitizers ${PROJECT_SOURCE_DIR}/tests/sanitizers)
    set(own_signals handle_segv=0:handle_sigbus=0:handle_abort=0:handle_sigfpe=0:handle_sigill=0)
    list(APPEND variables
      "ASAN_OPTIONS=log_path=${reports}/address:${own_signals}"
      "UBSAN_OPTIONS=log_path=${reports}/undefined:print_stacktrace=1"
      "LSAN_OPTIONS=suppressions=${sanitizers}/leaks.supp:print_suppressions=0"
      "TSAN_OPTIONS=log_path=${reports}/thread:${own_signals}:suppressions=${sanitizers}/threads.supp")
  endif()

  set(ctest_lines "")
  if(GLOW_SANITIZE)
    set(ctest_lines "file(MAKE_DIRECTORY [==[${reports}]==])\n")
  endif()
  set(shell_lines "# The tests' environment (tests/test_environment.cmake), for the benchmarks.\n")
  foreach(variable IN LISTS variables)
    string(FIND "${variable}" "=" equals)
    string(SUBSTRING "${variable}" 0 ${equals} name)
    math(EXPR after "${equals} + 1")
    string(SUBSTRING "${variable}" ${after} -1 value)
    string(APPEND ctest_lines "set(ENV{${name}} [==[${value}]==])\n")
    string(REPLACE "'" "'\\''" quoted "${value}")
    string(APPEND shell_lines "export ${name}='${quoted}'\n")
  endforeach()
  set(ctest_file ${PROJECT_BINARY_DIR}/test-environment.cmake)
  file(WRITE ${ctest_file} "${ctest_lines}")
  file(WRITE ${PROJECT_BINARY_DIR}/test-environment.sh "${shell_lines}")

  set(folders ${PROJECT_SOURCE_DIR})
  while(folders)
    list(POP_FRONT folders folder)
    set_property(DIRECTORY ${folder} APPEND PROPERTY TEST_INCLUDE_FILES ${ctest_file})
    get_property(below DIRECTORY ${folder} PROPERTY SUBDIRECTORIES)
    list(APPEND folders ${below})
  endwhile()
endfunction()
