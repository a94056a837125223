# Run by CTest after the discovered tests of nodara_gl_tests are defined: they draw with OpenGL,
# so they carry the label gl beside library (a property list cannot pass through discovery).
# Mesa's software renderer draws on the test's own thread and keeps no shader cache (no cache
# thread, nothing written outside the build): a driver thread alive at process exit has made
# the leak checker of the sanitizer build crash now and then.
if(nodara_gl_tests_TESTS)
  set_tests_properties(${nodara_gl_tests_TESTS} PROPERTIES LABELS "library;gl"
    ENVIRONMENT "LP_NUM_THREADS=0;MESA_SHADER_CACHE_DISABLE=true")
endif()
