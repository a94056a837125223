# kalvex-thumbnailer: the file manager's previews, in the program folder beside kalvex. Included
# by the viewer's CMakeLists.txt after the embedded mode. It reads files as the viewer does and
# draws with the view's off-screen renderer, without a window system.
add_executable(kalvex-thumbnailer ${CMAKE_CURRENT_LIST_DIR}/main.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Thumbnail.cpp)
target_link_libraries(kalvex-thumbnailer PRIVATE kxviewerview kxviewer)
set_target_properties(kalvex-thumbnailer PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${KX_BIN_DIR})
# It reads through the scene graph and the translators the registry names.
add_dependencies(kalvex-thumbnailer nodara kalvex-regsvr drafton)

kx_install_in_program_folder(kalvex-thumbnailer)
kx_install_command(kalvex-thumbnailer)

# The desktop's entry that runs it for the types the launcher entry names; installed, never
# written by the program.
install(FILES ${CMAKE_SOURCE_DIR}/viewer/app/desktop/kalvex.thumbnailer
  DESTINATION ${CMAKE_INSTALL_DATADIR}/thumbnailers)

if(KX_TESTS)
  # The program as a file manager runs it, on real files, with no display.
  add_executable(thumbnailer_gl_tests ${CMAKE_CURRENT_LIST_DIR}/tests/ThumbnailerGlTests.cpp)
  find_package(Qt6 REQUIRED COMPONENTS Gui)
  target_link_libraries(thumbnailer_gl_tests PRIVATE kxtestsupport Qt6::Gui GTest::gtest
    GTest::gtest_main)
  add_dependencies(thumbnailer_gl_tests kalvex-thumbnailer nodara kalvex-regsvr drafton trelix)
  set_target_properties(thumbnailer_gl_tests PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_compile_definitions(thumbnailer_gl_tests PRIVATE KX_BIN_DIR="${KX_BIN_DIR}"
    KX_CAD_FIXTURES="${KX_CAD_FIXTURES}" KX_CAD3D_FIXTURES="${CMAKE_SOURCE_DIR}/testdata/cad3d"
    KX_QMX_FIXTURES="${CMAKE_SOURCE_DIR}/testdata/qmx")
  kx_discover_tests(thumbnailer_gl_tests LABELS program gl ENVIRONMENT MESA_SHADER_CACHE_DISABLE=true)
endif()

if(KX_BENCHMARKS)
  # The preview of the floor plan, timed over several runs; exits non-zero past its budget.
  add_executable(viewer_thumbnailer_bench ${CMAKE_CURRENT_LIST_DIR}/bench/ThumbnailerBench.cpp)
  target_include_directories(viewer_thumbnailer_bench PRIVATE ${CMAKE_SOURCE_DIR})
  target_compile_definitions(viewer_thumbnailer_bench PRIVATE KX_BIN_DIR="${KX_BIN_DIR}"
    KX_CAD_FIXTURES="${KX_CAD_FIXTURES}")
  add_dependencies(viewer_thumbnailer_bench kalvex-thumbnailer nodara kalvex-regsvr drafton)
  set_target_properties(viewer_thumbnailer_bench PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endif()
