# Run by CTest after the discovered tests of viewer_gl_tests are defined: they draw with OpenGL,
# so they carry the label gl beside library, and Mesa draws on the test's own thread (its worker
# threads at exit upset the sanitizer build's leak checker).
if(viewer_gl_tests_TESTS)
  set_tests_properties(${viewer_gl_tests_TESTS} PROPERTIES LABELS "library;gl"
    ENVIRONMENT "LP_NUM_THREADS=0;MESA_SHADER_CACHE_DISABLE=true")
endif()
