# Run by CTest after the discovered tests of nodara_gl_tests are defined: they draw with OpenGL,
# so they carry the label gl beside library (a property list cannot pass through discovery).
if(nodara_gl_tests_TESTS)
  set_tests_properties(${nodara_gl_tests_TESTS} PROPERTIES LABELS "library;gl")
endif()
