# Run by CTest after the discovered tests of nodara_gl_tests are defined: they draw with OpenGL,
# so they carry the label gl beside library (a property list cannot pass through discovery).
# Mesa's software renderer draws on the test's own thread: its worker threads at process exit
# have made the leak checker of the sanitizer build fail now and then.
if(nodara_gl_tests_TESTS)
  set_tests_properties(${nodara_gl_tests_TESTS} PROPERTIES LABELS "library;gl"
    ENVIRONMENT "LP_NUM_THREADS=0")
endif()
