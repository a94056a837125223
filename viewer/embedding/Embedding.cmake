# The embedded mode: the protocol a container and `kalvex --embedding FD` speak (its own small
# library, which kalvex-container links too), and the server's session and item. Included by the
# viewer's CMakeLists.txt after the view.
find_package(Qt6 REQUIRED COMPONENTS Gui)

add_library(kxembedprotocol OBJECT ${CMAKE_CURRENT_LIST_DIR}/EmbedProtocol.cpp
  ${CMAKE_CURRENT_LIST_DIR}/EmbedChannel.cpp)
target_include_directories(kxembedprotocol PUBLIC ${CMAKE_SOURCE_DIR})

add_library(kxviewerembed OBJECT ${CMAKE_CURRENT_LIST_DIR}/CMyKalvexSrvrItem.cpp
  ${CMAKE_CURRENT_LIST_DIR}/EmbeddingSession.cpp)
target_link_libraries(kxviewerembed PUBLIC kxembedprotocol kxviewerview kxviewer Qt6::Gui)

if(KX_TESTS)
  # Headless: the frames and their checks, and a session over a socket pair with the real scene
  # graph. Window tests: the picture under the view's X server.
  add_executable(embedding_tests ${CMAKE_CURRENT_LIST_DIR}/tests/EmbeddingSessionTests.cpp)
  target_link_libraries(embedding_tests PRIVATE kxviewerembed kxembedprotocol kxviewerview
    kxviewer kxtestsupport GTest::gtest GTest::gtest_main)
  add_dependencies(embedding_tests nodara kalvex-regsvr drafton kalvex)
  target_compile_definitions(embedding_tests PRIVATE KX_CAD_FIXTURES="${KX_CAD_FIXTURES}")

  add_executable(embedding_window_tests
    ${CMAKE_CURRENT_LIST_DIR}/tests/EmbeddedPictureWindowTests.cpp)
  find_package(Qt6 REQUIRED COMPONENTS Test)
  target_link_libraries(embedding_window_tests PRIVATE kxviewerembed kxembedprotocol
    kxviewerview kxviewer kxtestsupport Qt6::Test GTest::gtest)
  add_dependencies(embedding_window_tests nodara kalvex-regsvr)

  foreach(t embedding_tests embedding_window_tests)
    set_target_properties(${t} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    target_compile_definitions(${t} PRIVATE KX_BIN_DIR="${KX_BIN_DIR}")
  endforeach()
  kx_discover_tests(embedding_tests LABELS library)

  if(KX_XVFB)
    add_test(NAME embedding_window_tests COMMAND ${CMAKE_CURRENT_LIST_DIR}/../view/tests/xvfb.sh
      run ${KX_XVFB} ${KX_VIEW_DISPLAY_FILE} $<TARGET_FILE:embedding_window_tests>)
    set_tests_properties(embedding_window_tests PROPERTIES FIXTURES_REQUIRED view_xvfb
      LABELS window ENVIRONMENT "QT_SCALE_FACTOR=1;QT_QPA_PLATFORM=xcb;LP_NUM_THREADS=0"
      TIMEOUT 300)
  endif()
endif()
