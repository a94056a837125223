# The installed layout and the Debian package made from it.
#
# The program finds its libraries, Translators/, Help/ and tips.txt beside its real executable
# (the program folder, resolved through /proc/self/exe), so the build's program folder is kept
# whole under PREFIX/lib/kalvex/, and PREFIX/bin holds relative links to the commands a user
# types. Every installed executable and library finds its neighbours through an $ORIGIN run
# path, so the installation works wherever PREFIX is and whatever the build folder became.
#
# Modules call the functions below next to the targets they make; the desktop's files (launcher,
# thumbnailer, MIME types, icons), the manual pages and the package's own documents are laid out
# here.
include(GNUInstallDirs)

set(KX_INSTALL_PROGRAM_FOLDER lib/kalvex)
set(KX_INSTALL_TRANSLATORS_FOLDER ${KX_INSTALL_PROGRAM_FOLDER}/Translators)
# The theme sizes of the application icon: those the toolbar's pictures are drawn at.
set(KX_INSTALL_ICON_SIZES 16 24 32 48 64)

# Executables and shared libraries of the program folder.
function(kx_install_in_program_folder)
  set_target_properties(${ARGN} PROPERTIES INSTALL_RPATH "$ORIGIN")
  install(TARGETS ${ARGN}
    RUNTIME DESTINATION ${KX_INSTALL_PROGRAM_FOLDER}
    LIBRARY DESTINATION ${KX_INSTALL_PROGRAM_FOLDER})
endfunction()

# Translator plug-ins: Translators/ below the program folder, linking the program folder's
# libraries one folder up.
function(kx_install_translators)
  set_target_properties(${ARGN} PROPERTIES INSTALL_RPATH "$ORIGIN/..")
  install(TARGETS ${ARGN} LIBRARY DESTINATION ${KX_INSTALL_TRANSLATORS_FOLDER})
endfunction()

# A command a user types: PREFIX/bin/NAME, a relative link to the program folder's NAME, so that
# the program still resolves its own folder from the link.
function(kx_install_command name)
  set(link ${CMAKE_BINARY_DIR}/install-links/${name})
  file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/install-links)
  file(CREATE_LINK ../${KX_INSTALL_PROGRAM_FOLDER}/${name} ${link} SYMBOLIC)
  install(FILES ${link} DESTINATION ${CMAKE_INSTALL_BINDIR})
endfunction()

# Manual pages, compressed as the desktop's manual reader and Debian expect (no name or time in
# the gzip header, so a rebuild gives the same bytes).
function(kx_install_manual_pages)
  set(outputs)
  foreach(page ${ARGN})
    get_filename_component(name ${page} NAME)
    set(out ${CMAKE_BINARY_DIR}/man/${name}.gz)
    add_custom_command(OUTPUT ${out}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
      COMMAND sh -c "gzip -9nc \"$0\" > \"$1\"" ${page} ${out}
      DEPENDS ${page} VERBATIM)
    list(APPEND outputs ${out})
  endforeach()
  add_custom_target(kx_manual_pages ALL DEPENDS ${outputs})
  install(FILES ${outputs} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endfunction()

# The application icon: the SVG in the theme's scalable folder and drawn at each fixed size.
function(kx_install_application_icon svg)
  set(outputs)
  foreach(size ${KX_INSTALL_ICON_SIZES})
    set(out ${CMAKE_BINARY_DIR}/icons/${size}x${size}/kalvex.png)
    add_custom_command(OUTPUT ${out}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/icons/${size}x${size}
      COMMAND kx-render-icon ${svg} ${size} ${out}
      DEPENDS ${svg} kx-render-icon VERBATIM)
    list(APPEND outputs ${out})
    install(FILES ${out}
      DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
  endforeach()
  add_custom_target(kx_application_icons ALL DEPENDS ${outputs})
  install(FILES ${svg} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
endfunction()

# The package's own documents: the copyright and a changelog naming this version, which Debian
# keeps in /usr/share/doc/kalvex.
function(kx_install_package_documents folder)
  set(KX_PACKAGE_VERSION ${PROJECT_VERSION})
  configure_file(${folder}/changelog.in ${CMAKE_BINARY_DIR}/package/changelog @ONLY)
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/package/changelog.gz
    COMMAND sh -c "gzip -9nc \"$0\" > \"$1\"" ${CMAKE_BINARY_DIR}/package/changelog
    ${CMAKE_BINARY_DIR}/package/changelog.gz
    DEPENDS ${CMAKE_BINARY_DIR}/package/changelog VERBATIM)
  add_custom_target(kx_package_documents ALL DEPENDS ${CMAKE_BINARY_DIR}/package/changelog.gz)
  install(FILES ${folder}/copyright ${CMAKE_BINARY_DIR}/package/changelog.gz
    DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/kalvex)
endfunction()

# `cpack -G DEB` from the build folder: one package, kalvex, from the install rules above, with
# its library dependencies found by dpkg-shlibdeps and its binaries stripped.
macro(kx_package)
  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGE_NAME kalvex)
  set(CPACK_PACKAGE_VENDOR "Velquor")
  set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
  set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "viewer for 3D CAD models and drawings")
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_STRIP_FILES ON)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Velquor Kalvex team <info@velquor.com>")
  set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "http://www.velquor.com")
  # The summary above is the description's first line; these lines follow it.
  string(JOIN "\n" CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Kalvex opens DXF, DWG and SAT drawings and STEP, IGES, STL, OBJ and glTF"
    "models, lets the user measure, dimension and annotate them, and saves the"
    "scene as a .qmx document. It converts drawings to .qmx from the command"
    "line without a display, on every core or on a Slurm cluster, and gives the"
    "file manager previews of models and drawings.")
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  # The Mesa drivers the software renderer needs are loaded by name, not linked.
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libgl1-mesa-dri, qt6-qpa-plugins")
  set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
  include(CPack)
endmacro()
