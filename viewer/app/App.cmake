# The program: the application, the main frame, the command framework, the splash and the
# kalvex executable in the program folder with its help pages. Included by the viewer's
# CMakeLists.txt after the view. An object library like kxviewerview, linked by the program
# and by the application's tests.
find_package(Qt6 REQUIRED COMPONENTS Widgets Network Svg)

# One folder per concern, lowest first: a folder includes only from those before it. The services
# (help, updates, tips, registration, and the active document as the explorer and the part
# commands reach it), the dialogs, the popups' commands, stored views, the Model Explorer, the
# commands, and the frame and application on top.
set(KX_VIEWER_APP_FOLDERS services dialogs popups storedviews explorer commands frame)
set(KX_VIEWER_APP_SOURCES)
foreach(folder ${KX_VIEWER_APP_FOLDERS})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/${folder}/*.cpp)
  list(APPEND KX_VIEWER_APP_SOURCES ${sources})
endforeach()
# The commands' pictures (icons/*.svg) are compiled in as resources.
add_library(kxviewerapp OBJECT ${KX_VIEWER_APP_SOURCES}
  ${CMAKE_CURRENT_LIST_DIR}/icons/icons.qrc)
set_target_properties(kxviewerapp PROPERTIES AUTORCC ON)
# xcb: the size of a container's window that an embedded view shows in.
target_link_libraries(kxviewerapp PUBLIC kxviewerembed kxviewerview kxviewer Qt6::Widgets
  Qt6::Network Qt6::Svg xcb)

add_executable(kalvex ${CMAKE_CURRENT_LIST_DIR}/main.cpp)
target_link_libraries(kalvex PRIVATE kxviewerapp kxviewerembed kxembedprotocol kxviewerview
  kxviewer)
set_target_properties(kalvex PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${KX_BIN_DIR})
# The program folder holds what the program loads at start.
add_dependencies(kalvex nodara kalvex-regsvr drafton)
# --version says the project's version.
target_compile_definitions(kalvex PRIVATE KX_VERSION="${PROJECT_VERSION}")
kx_install_in_program_folder(kalvex)
kx_install_command(kalvex)

# Help pages beside the program: build/bin/Help/*.html.
file(GLOB KX_HELP_PAGES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/Help/*.html)
foreach(page ${KX_HELP_PAGES})
  get_filename_component(name ${page} NAME)
  configure_file(${page} ${KX_BIN_DIR}/Help/${name} COPYONLY)
endforeach()

# The Tip of the Day's tips beside the program: build/bin/tips.txt.
configure_file(${CMAKE_CURRENT_LIST_DIR}/tips.txt ${KX_BIN_DIR}/tips.txt COPYONLY)
install(FILES ${KX_HELP_PAGES} DESTINATION ${KX_INSTALL_PROGRAM_FOLDER}/Help)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/tips.txt DESTINATION ${KX_INSTALL_PROGRAM_FOLDER})

# The desktop's conventions: a launcher entry with the program's icon, the .qmx document type
# and the model types the desktop's own database lacks (STEP, SAT). Installed, never written by
# the program.
kx_install_application_icon(${CMAKE_CURRENT_LIST_DIR}/desktop/kalvex.svg)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/desktop/kalvex.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/desktop/kalvex-qmx.xml
  ${CMAKE_CURRENT_LIST_DIR}/desktop/kalvex-models.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages)

if(KX_TESTS)
  # Headless: command routing and update passes, the start-up's rules, the file commands with
  # scripted answers, translator registration, the document's branches and naming.
  file(GLOB KX_APP_TESTS CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/tests/*Tests.cpp)
  list(FILTER KX_APP_TESTS EXCLUDE REGEX "WindowTests\\.cpp$")
  add_executable(app_tests ${KX_APP_TESTS} ${CMAKE_CURRENT_LIST_DIR}/tests/QtTestMain.cpp)
  find_package(Qt6 REQUIRED COMPONENTS Test)
  target_link_libraries(app_tests PRIVATE kxviewerapp kxviewerembed kxembedprotocol kxviewerview
    kxviewer kxtestsupport Qt6::Test GTest::gtest)
  add_dependencies(app_tests nodara kalvex-regsvr kxtest_translator_export drafton
    kxtest_translator)

  # A translator stand-in whose registration export writes one value.
  add_library(kxtest_translator_export MODULE ${CMAKE_CURRENT_LIST_DIR}/tests/servers/TranslatorExport.cpp)
  target_link_libraries(kxtest_translator_export PRIVATE kxplatform)
  set_target_properties(kxtest_translator_export PROPERTIES
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests PREFIX "")

  # The main window under the Xvfb server of the view's window tests.
  file(GLOB KX_APP_WINDOW_TESTS CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/tests/*WindowTests.cpp)
  add_executable(app_window_tests ${KX_APP_WINDOW_TESTS}
    ${CMAKE_CURRENT_LIST_DIR}/tests/QtTestMain.cpp)
  find_package(Qt6 REQUIRED COMPONENTS Test)
  target_link_libraries(app_window_tests PRIVATE kxviewerapp kxviewerembed kxembedprotocol
    kxviewerview kxviewer kxtestsupport Qt6::Test GTest::gtest)
  add_dependencies(app_window_tests nodara kalvex-regsvr kalvex drafton kxswapclock)
  target_compile_definitions(app_window_tests PRIVATE KX_TEST_DATA="${CMAKE_SOURCE_DIR}/testdata"
    KX_SWAP_CLOCK="$<TARGET_FILE:kxswapclock>")

  foreach(t app_tests app_window_tests)
    set_target_properties(${t} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    target_compile_definitions(${t} PRIVATE KX_BIN_DIR="${KX_BIN_DIR}"
      KX_TEST_DIR="${CMAKE_BINARY_DIR}/tests" KX_CAD_FIXTURES="${KX_CAD_FIXTURES}"
      KX_TEST_TRANSLATOR="${CMAKE_BINARY_DIR}/tests/translators/libkxtest_translator.so")
  endforeach()
  kx_discover_tests(app_tests LABELS library
    ENVIRONMENT QT_QPA_PLATFORM=offscreen LP_NUM_THREADS=0)

  if(KX_XVFB)
    kx_add_window_tests(NAME app_window_tests PROGRAM app_window_tests SHARDS 4 TIMEOUT 300
      COST 100 ENVIRONMENT QT_SCALE_FACTOR=1 QT_QPA_PLATFORM=xcb LP_NUM_THREADS=0
      KX_ARTEFACT_DIR=${CMAKE_BINARY_DIR}/artefacts)
  endif()

  # Without a window system the program says so and exits non-zero instead of failing in Qt.
  add_test(NAME app_without_display COMMAND sh -c
    "out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM \"$0\" 2>&1); rc=$?; echo \"$out\"; [ $rc -ne 0 ] && echo \"$out\" | grep -q 'kalvex: no display'"
    $<TARGET_FILE:kalvex>)
  kx_label_tests(LABELS layout TESTS app_without_display)

  # The launcher entry and the document type, checked by the desktop's own validators.
  find_program(KX_DESKTOP_VALIDATE desktop-file-validate)
  find_program(KX_XMLLINT xmllint)
  if(KX_DESKTOP_VALIDATE)
    add_test(NAME app_desktop_file_valid COMMAND ${KX_DESKTOP_VALIDATE}
      ${CMAKE_CURRENT_LIST_DIR}/desktop/kalvex.desktop)
    kx_label_tests(LABELS layout TESTS app_desktop_file_valid)
  endif()
  if(KX_XMLLINT)
    add_test(NAME app_mime_type_valid COMMAND ${CMAKE_CURRENT_LIST_DIR}/tests/check-mime.sh
      ${KX_XMLLINT} ${CMAKE_CURRENT_LIST_DIR}/desktop/kalvex-qmx.xml)
    kx_label_tests(LABELS layout TESTS app_mime_type_valid)
  endif()
endif()

if(KX_BENCHMARKS)
  # The Model page's rebuild and deep selection against a plain tree fill (offscreen Qt).
  add_executable(viewer_explorer_bench ${CMAKE_CURRENT_LIST_DIR}/bench/ExplorerBench.cpp)
  target_link_libraries(viewer_explorer_bench PRIVATE kxviewerapp kxviewerembed kxembedprotocol
    kxviewerview kxviewer)
  set_target_properties(viewer_explorer_bench PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)

  # The update list at its size cap, evaluated against a registry of a dozen translators.
  add_executable(viewer_update_list_bench ${CMAKE_CURRENT_LIST_DIR}/bench/UpdateListBench.cpp)
  target_link_libraries(viewer_update_list_bench PRIVATE kxviewerapp kxviewerembed
    kxembedprotocol kxviewerview kxviewer)
  set_target_properties(viewer_update_list_bench PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)

  # The program's start to its first window on the screen (under an X display; a timed
  # program that prints its figures and exits non-zero on a miss).
  add_executable(viewer_start_to_window_bench ${CMAKE_CURRENT_LIST_DIR}/bench/StartToWindowBench.cpp)
  target_compile_definitions(viewer_start_to_window_bench PRIVATE KX_BIN_DIR="${KX_BIN_DIR}")
  add_dependencies(viewer_start_to_window_bench kalvex nodara drafton kalvex-regsvr)
  set_target_properties(viewer_start_to_window_bench PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endif()
# The cluster conversion's submitter beside the program it starts on every node.
configure_file(${CMAKE_SOURCE_DIR}/scripts/kalvex-slurm-convert ${KX_BIN_DIR}/kalvex-slurm-convert
  COPYONLY)
install(PROGRAMS ${CMAKE_SOURCE_DIR}/scripts/kalvex-slurm-convert
  DESTINATION ${KX_INSTALL_PROGRAM_FOLDER})
kx_install_command(kalvex-slurm-convert)
