# Test registration shared by every module. A test that carries neither the gl nor the window
# label runs with the no-GL guard preloaded (testsupport/NoGlGuard.c): making an OpenGL context
# there fails the test, so `ctest -LE "gl|window"` draws nothing. The sanitizer build runs
# without it, as its runtime must come first among the loaded libraries.
set(KX_NO_GL_GUARD ${CMAKE_BINARY_DIR}/tests/libkxnoglguard.so)

# The environment a test of these labels runs with, added to `out` (a list).
function(kx_test_environment out labels)
  set(environment ${${out}})
  if(NOT KX_SANITIZE AND NOT "gl" IN_LIST labels AND NOT "window" IN_LIST labels)
    list(APPEND environment "LD_PRELOAD=${KX_NO_GL_GUARD}")
  endif()
  set(${out} ${environment} PARENT_SCOPE)
endfunction()

# gtest_discover_tests with the house's timeout, labels and environment:
# kx_discover_tests(TARGET LABELS label... [ENVIRONMENT var=value...] [TIMEOUT seconds]). The
# properties are set by a file CTest includes after the discovered tests are defined, since
# discovery passes a list value on as separate words.
function(kx_discover_tests target)
  cmake_parse_arguments(ARG "" "TIMEOUT" "LABELS;ENVIRONMENT" ${ARGN})
  set(environment ${ARG_ENVIRONMENT})
  kx_test_environment(environment "${ARG_LABELS}")
  if(NOT KX_SANITIZE)
    add_dependencies(${target} kxnoglguard)
  endif()
  gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60)
  if("library" IN_LIST ARG_LABELS)
    set_property(GLOBAL APPEND PROPERTY KX_LIBRARY_TEST_TARGETS ${target})
  endif()
  set(properties "LABELS [==[${ARG_LABELS}]==]")
  if(ARG_TIMEOUT)
    string(APPEND properties " TIMEOUT ${ARG_TIMEOUT}")
  endif()
  if(environment)
    string(APPEND properties " ENVIRONMENT [==[${environment}]==]")
  endif()
  set(file ${CMAKE_CURRENT_BINARY_DIR}/${target}_properties.cmake)
  file(WRITE ${file} "if(${target}_TESTS)\n  set_tests_properties(\${${target}_TESTS} PROPERTIES ${properties})\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${file})
endfunction()

# set_tests_properties for tests added with add_test: their labels, and the guard unless the
# labels say they draw. kx_label_tests(LABELS label... TESTS name...)
function(kx_label_tests)
  cmake_parse_arguments(ARG "" "" "LABELS;TESTS" ${ARGN})
  set(environment)
  kx_test_environment(environment "${ARG_LABELS}")
  if(environment)
    set_tests_properties(${ARG_TESTS} PROPERTIES LABELS "${ARG_LABELS}"
      ENVIRONMENT "${environment}")
  else()
    set_tests_properties(${ARG_TESTS} PROPERTIES LABELS "${ARG_LABELS}")
  endif()
endfunction()

# kx_library_tests builds just what `ctest -L library` runs (the sanitizer build's stage), with
# what those programs load through their own dependencies. Called once every module is added.
function(kx_add_library_tests_target)
  get_property(targets GLOBAL PROPERTY KX_LIBRARY_TEST_TARGETS)
  add_custom_target(kx_library_tests)
  if(targets)
    add_dependencies(kx_library_tests ${targets})
  endif()
endfunction()

# A window test program run in `shards` parts, each a test of its own on an Xvfb server of its
# own (GoogleTest's sharding picks each part's cases), so the parts run side by side and each
# has its own time limit: kx_add_window_tests(NAME name PROGRAM target SHARDS n TIMEOUT s
# COST c ENVIRONMENT var=value...). The tests are name_1of<n>, name_2of<n>, ...
function(kx_add_window_tests)
  cmake_parse_arguments(ARG "" "NAME;PROGRAM;SHARDS;TIMEOUT;COST" "ENVIRONMENT" ${ARGN})
  math(EXPR last "${ARG_SHARDS} - 1")
  foreach(index RANGE ${last})
    math(EXPR number "${index} + 1")
    set(test ${ARG_NAME}_${number}of${ARG_SHARDS})
    add_test(NAME ${test} COMMAND ${CMAKE_SOURCE_DIR}/viewer/view/tests/xvfb.sh run ${KX_XVFB}
      ${KX_VIEW_DISPLAY_FILE} $<TARGET_FILE:${ARG_PROGRAM}>)
    set_tests_properties(${test} PROPERTIES FIXTURES_REQUIRED view_xvfb LABELS window
      ENVIRONMENT "${ARG_ENVIRONMENT};GTEST_TOTAL_SHARDS=${ARG_SHARDS};GTEST_SHARD_INDEX=${index}"
      TIMEOUT ${ARG_TIMEOUT} COST ${ARG_COST})
  endforeach()
endfunction()
