# Where the programs are built and installed.
#
# Build tree: every program and plug-in in one ${CMAKE_BINARY_DIR}/bin, so that a program finds
# its companions beside itself (the developer's Run starts the run time from there).
# Installed: programs in bin/, plug-ins and the start-up program in lib/qv7/, data files and
# the example in share/qv7/, man pages in share/man/man1/, desktop files and icons in
# share/applications/ and share/icons/. platform/install/companion_files.h searches the same
# places, in that order.

include(GNUInstallDirs)
set(QV_PROGRAM_DIR ${CMAKE_BINARY_DIR}/bin)
set(QV_LIB_INSTALL_DIR lib/qv7)
set(QV_DATA_INSTALL_DIR share/qv7)

# qv_place_programs(<targets...>): every program and plug-in of the system into bin/, with its
# install rule. Test, benchmark and example helpers and build-time generators stay where they are.
function(qv_place_programs)
  foreach(target ${ARGN})
    get_target_property(type ${target} TYPE)
    get_target_property(dir ${target} SOURCE_DIR)
    file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${dir})
    if(rel MATCHES "^(tests|bench|examples)(/|$)")
      continue()
    endif()
    if(type STREQUAL "EXECUTABLE" AND NOT target MATCHES "_gen$")
      set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${QV_PROGRAM_DIR})
      # OPTIONAL: the sanitizer tree leaves some programs out of its default build.
      install(TARGETS ${target} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} OPTIONAL)
      set_property(GLOBAL APPEND PROPERTY QV_PROGRAMS ${target})
    elseif(type STREQUAL "MODULE_LIBRARY" AND target MATCHES "^qv7")
      set_target_properties(${target} PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${QV_PROGRAM_DIR})
      install(TARGETS ${target} LIBRARY DESTINATION ${QV_LIB_INSTALL_DIR} OPTIONAL)
    endif()
  endforeach()
endfunction()

# qv_install_desktop(<program> [DESKTOP <file>] [ICON <png>]): a program's menu entry and icon.
function(qv_install_desktop program)
  cmake_parse_arguments(ARG "" "DESKTOP;ICON" "" ${ARGN})
  if(ARG_DESKTOP)
    install(FILES ${ARG_DESKTOP} DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  endif()
  if(ARG_ICON)
    install(FILES ${ARG_ICON} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/48x48/apps RENAME ${program}.png)
  endif()
endfunction()

# qv_install_layout(): the man pages, desktop files, the example and the package, once every
# target exists.
function(qv_install_layout)
  get_property(programs GLOBAL PROPERTY QV_PROGRAMS)
  foreach(program ${programs})
    set(page ${PROJECT_SOURCE_DIR}/docs/man/${program}.1)
    if(EXISTS ${page})
      install(FILES ${page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    endif()
    set(desktop ${PROJECT_SOURCE_DIR}/apps/desktop/${program}.desktop)
    if(EXISTS ${desktop})
      qv_install_desktop(${program} DESKTOP ${desktop} ICON ${PROJECT_SOURCE_DIR}/apps/desktop/${program}.png)
    endif()
  endforeach()
  # The report designer is built in its own folder; its page and entry go with it.
  if(TARGET rptforge AND NOT rptforge IN_LIST programs)
    install(TARGETS rptforge RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} OPTIONAL)
    install(FILES ${PROJECT_SOURCE_DIR}/docs/man/rptforge.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    qv_install_desktop(rptforge DESKTOP ${PROJECT_SOURCE_DIR}/apps/desktop/rptforge.desktop
                       ICON ${PROJECT_SOURCE_DIR}/apps/desktop/rptforge.png)
  endif()
  if(TARGET demo_example)
    install(DIRECTORY ${CMAKE_BINARY_DIR}/examples/demo/app/ DESTINATION ${QV_DATA_INSTALL_DIR}/example
            OPTIONAL PATTERN "*.LOG" EXCLUDE PATTERN "*-lock" EXCLUDE)
  endif()
  install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/docs/guide/installing.md
          DESTINATION ${CMAKE_INSTALL_DOCDIR})

  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGE_NAME qv7)
  set(CPACK_PACKAGE_VENDOR "QV7")
  set(CPACK_PACKAGE_CONTACT "QV7 maintainers <qv7@localhost>")
  set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Fourth-generation business-application environment")
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  # The libraries the programs link, found by dpkg-shlibdeps from the installed files.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_SECTION devel)
  # Forms and reports need a font; help and mail links open through the desktop's opener.
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-liberation2, xdg-utils")
  set(CPACK_STRIP_FILES ON)
  include(CPack)
endfunction()
