# Run by CTest after the discovered tests of cadkit_gl_tests are defined: they draw with OpenGL,
# so they carry the label gl beside library (a property list cannot pass through discovery).
# Mesa's software renderer draws on the test's own thread and keeps no shader cache.
if(cadkit_gl_tests_TESTS)
  set_tests_properties(${cadkit_gl_tests_TESTS} PROPERTIES LABELS "library;gl"
    ENVIRONMENT "LP_NUM_THREADS=0;MESA_SHADER_CACHE_DISABLE=true")
endif()
