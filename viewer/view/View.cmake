# The model view: the OpenGL panes, their frame drawing and printing (Qt Widgets). Included by
# the viewer's CMakeLists.txt. An object library like kxviewer, so whoever links it also links
# kxviewer: every class in both registers itself when its object file is linked.
find_package(Qt6 REQUIRED COMPONENTS Widgets OpenGL OpenGLWidgets PrintSupport)
# Pictures are compressed by libjpeg-turbo itself.
find_package(JPEG REQUIRED)
# Pictures without a window system are drawn on a surfaceless EGL pbuffer.
find_package(OpenGL REQUIRED COMPONENTS EGL)

# One folder per concern, lowest first: a folder includes only from those before it. The popup
# menus, the feedback drawn over the scene, what every pane is apart from its window (camera,
# frame, the interfaces the handling sees), picking, stored views, the interaction controller,
# the picking jobs, pictures off screen, the display commands, and the window's pane on top.
set(KX_VIEWER_VIEW_FOLDERS popups feedback panebase picking storedviews interaction jobs output
  commands pane)
set(KX_VIEWER_VIEW_SOURCES)
foreach(folder ${KX_VIEWER_VIEW_FOLDERS})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/${folder}/*.cpp)
  list(APPEND KX_VIEWER_VIEW_SOURCES ${sources})
endforeach()
add_library(kxviewerview OBJECT ${KX_VIEWER_VIEW_SOURCES})
target_link_libraries(kxviewerview PUBLIC kxviewer Qt6::Widgets Qt6::OpenGL Qt6::OpenGLWidgets
  Qt6::PrintSupport JPEG::JPEG OpenGL::EGL xcb)

if(KX_TESTS)
  # Headless: the pure camera, grid and page maths and the frame's calls to the scene graph on an
  # EGL pbuffer. Window tests: the panes under an Xvfb server that CTest starts for them.
  file(GLOB KX_VIEW_TESTS CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/tests/*Tests.cpp)
  list(FILTER KX_VIEW_TESTS EXCLUDE REGEX "WindowTests\\.cpp$")
  # Those that draw (...GlTests.cpp) on an EGL pbuffer, in a program of their own for their label.
  set(KX_VIEW_GL_TESTS ${KX_VIEW_TESTS})
  list(FILTER KX_VIEW_GL_TESTS INCLUDE REGEX "GlTests\\.cpp$")
  list(FILTER KX_VIEW_TESTS EXCLUDE REGEX "GlTests\\.cpp$")
  file(GLOB KX_VIEW_WINDOW_TESTS CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/tests/*WindowTests.cpp)

  add_executable(view_tests ${KX_VIEW_TESTS})
  target_link_libraries(view_tests PRIVATE kxviewerview kxviewer kxtestsupport
    GTest::gtest GTest::gtest_main)
  add_executable(view_gl_tests ${KX_VIEW_GL_TESTS})
  target_link_libraries(view_gl_tests PRIVATE kxviewerview kxviewer kxtestgl kxtestsupport
    GTest::gtest GTest::gtest_main)

  add_executable(view_window_tests ${KX_VIEW_WINDOW_TESTS})
  find_package(Qt6 REQUIRED COMPONENTS Test)
  target_link_libraries(view_window_tests PRIVATE kxviewerview kxviewer kxtestsupport Qt6::Test
    GTest::gtest)
  # The shading tests read drawings of the corpus through the real translator.
  add_dependencies(view_window_tests nodara kalvex-regsvr drafton)
  target_compile_definitions(view_window_tests PRIVATE KX_CAD_FIXTURES="${KX_CAD_FIXTURES}")

  foreach(t view_tests view_gl_tests view_window_tests)
    set_target_properties(${t} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    target_compile_definitions(${t} PRIVATE KX_BIN_DIR="${KX_BIN_DIR}")
  endforeach()
  kx_discover_tests(view_tests LABELS library)
  kx_discover_tests(view_gl_tests LABELS library gl
    ENVIRONMENT LP_NUM_THREADS=0 MESA_SHADER_CACHE_DISABLE=true)

  # One X server for the window tests on a display of its own, started and stopped by CTest.
  find_program(KX_XVFB Xvfb)
  if(KX_XVFB)
    set(KX_VIEW_DISPLAY_FILE ${CMAKE_BINARY_DIR}/tests/view-xvfb-display)
    add_test(NAME view_xvfb_start COMMAND ${CMAKE_CURRENT_LIST_DIR}/tests/xvfb.sh start
      ${KX_XVFB} ${KX_VIEW_DISPLAY_FILE})
    set_tests_properties(view_xvfb_start PROPERTIES FIXTURES_SETUP view_xvfb LABELS window)
    add_test(NAME view_xvfb_stop COMMAND ${CMAKE_CURRENT_LIST_DIR}/tests/xvfb.sh stop
      ${KX_XVFB} ${KX_VIEW_DISPLAY_FILE})
    set_tests_properties(view_xvfb_stop PROPERTIES FIXTURES_CLEANUP view_xvfb LABELS window)
    kx_add_window_tests(NAME view_window_tests PROGRAM view_window_tests SHARDS 3 TIMEOUT 300
      COST 80 ENVIRONMENT QT_SCALE_FACTOR=1 QT_QPA_PLATFORM=xcb LP_NUM_THREADS=0)
    # The same program where the window system gives no OpenGL at all.
    add_test(NAME view_window_no_gl_tests COMMAND ${CMAKE_CURRENT_LIST_DIR}/tests/xvfb.sh run
      ${KX_XVFB} ${KX_VIEW_DISPLAY_FILE} $<TARGET_FILE:view_window_tests>
      --gtest_filter=*WithoutAContext*)
    set_tests_properties(view_window_no_gl_tests PROPERTIES FIXTURES_REQUIRED view_xvfb
      LABELS window TIMEOUT 120
      ENVIRONMENT "QT_SCALE_FACTOR=1;QT_QPA_PLATFORM=xcb;QT_XCB_GL_INTEGRATION=none")
  endif()
endif()

if(KX_BENCHMARKS)
  # The view's frame times beside the scene graph's Draw alone (run under xvfb-run); not a test.
  find_package(Qt6 REQUIRED COMPONENTS Test)
  add_executable(viewer_view_bench ${CMAKE_CURRENT_SOURCE_DIR}/bench/ViewBench.cpp)
  target_link_libraries(viewer_view_bench PRIVATE kxviewerview kxviewer Qt6::Test)
  target_compile_definitions(viewer_view_bench PRIVATE KX_BIN_DIR="${KX_BIN_DIR}")
  add_dependencies(viewer_view_bench nodara kalvex-regsvr)
  set_target_properties(viewer_view_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
  # Hover, drag and pick steps beside the frames they must not exceed (run under xvfb-run).
  add_executable(viewer_interact_bench ${CMAKE_CURRENT_SOURCE_DIR}/bench/InteractBench.cpp)
  target_link_libraries(viewer_interact_bench PRIVATE kxviewerview kxviewer Qt6::Test)
  target_compile_definitions(viewer_interact_bench PRIVATE KX_BIN_DIR="${KX_BIN_DIR}")
  add_dependencies(viewer_interact_bench nodara kalvex-regsvr)
  set_target_properties(viewer_interact_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
  # Turning steps per second on 1 and 10 million triangles beside f3d (run under xvfb-run).
  add_executable(viewer_turning_bench ${CMAKE_CURRENT_SOURCE_DIR}/bench/TurningBench.cpp)
  target_link_libraries(viewer_turning_bench PRIVATE kxviewerview kxviewer Qt6::Test)
  target_compile_definitions(viewer_turning_bench PRIVATE KX_BIN_DIR="${KX_BIN_DIR}")
  add_dependencies(viewer_turning_bench nodara kalvex-regsvr)
  set_target_properties(viewer_turning_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
  # The 4096 x 4096 picture exports beside libjpeg-turbo alone and a plain write (run under
  # xvfb-run).
  add_executable(viewer_export_bench ${CMAKE_CURRENT_SOURCE_DIR}/bench/ExportBench.cpp)
  target_link_libraries(viewer_export_bench PRIVATE kxviewerview kxviewer Qt6::Test)
  target_compile_definitions(viewer_export_bench PRIVATE KX_BIN_DIR="${KX_BIN_DIR}")
  add_dependencies(viewer_export_bench nodara kalvex-regsvr)
  set_target_properties(viewer_export_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endif()
