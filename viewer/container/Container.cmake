# kalvex-container: a small container of Kalvex objects in a compound file, built with the viewer
# into the program folder beside kalvex, which it runs. Included by the viewer's CMakeLists.txt.
find_package(Qt6 REQUIRED COMPONENTS Widgets)

add_library(kxcontainer OBJECT ${CMAKE_CURRENT_LIST_DIR}/EmbeddedObject.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ContainerDocument.cpp ${CMAKE_CURRENT_LIST_DIR}/ContainerWindow.cpp)
target_include_directories(kxcontainer PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(kxcontainer PUBLIC kxembedprotocol kxplatform Qt6::Widgets)

add_executable(kalvex-container ${CMAKE_CURRENT_LIST_DIR}/main.cpp)
target_link_libraries(kalvex-container PRIVATE kxcontainer kxembedprotocol kxplatform)
set_target_properties(kalvex-container PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${KX_BIN_DIR})
add_dependencies(kalvex-container kalvex)
kx_install_in_program_folder(kalvex-container)

if(KX_TESTS AND KX_XVFB)
  # The container with real servers under the view's X server: two objects from real drawings,
  # saved, read by python3-olefile, opened again, activated, and a server killed.
  find_package(Qt6 REQUIRED COMPONENTS Test)
  add_executable(container_window_tests ${CMAKE_CURRENT_LIST_DIR}/tests/ContainerWindowTests.cpp)
  target_link_libraries(container_window_tests PRIVATE kxcontainer kxembedprotocol kxplatform
    kxtestsupport Qt6::Test GTest::gtest xcb)
  add_dependencies(container_window_tests kalvex kalvex-regsvr nodara drafton)
  set_target_properties(container_window_tests PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_compile_definitions(container_window_tests PRIVATE KX_BIN_DIR="${KX_BIN_DIR}"
    KX_CAD_FIXTURES="${KX_CAD_FIXTURES}" KX_PYTHON="${KX_PYTHON3}"
    KX_CONTAINER_CHECK="${CMAKE_CURRENT_LIST_DIR}/tests/check-container.py")
  add_test(NAME container_window_tests COMMAND ${CMAKE_CURRENT_LIST_DIR}/../view/tests/xvfb.sh
    run ${KX_XVFB} ${KX_VIEW_DISPLAY_FILE} $<TARGET_FILE:container_window_tests>)
  set_tests_properties(container_window_tests PROPERTIES FIXTURES_REQUIRED view_xvfb
    LABELS window ENVIRONMENT "QT_SCALE_FACTOR=1;QT_QPA_PLATFORM=xcb;LP_NUM_THREADS=0"
    TIMEOUT 300 COST 30)
endif()
