# Installation and the Debian package. The programs and the library files share
# <prefix>/lib/vorn, because a program finds its library files next to its own
# executable; <prefix>/bin holds relative links to them, and the executable's
# directory is found through the link.
include(GNUInstallDirs)

set(VORN_PROGRAM_DIR lib/vorn)
set(VORN_LINKED_PROGRAMS vorn vornc boardsim vorn-lsp)
# The package is "vorn", whatever the project is called.
set(VORN_DOC_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/vorn)

install(TARGETS ${VORN_LINKED_PROGRAMS} RUNTIME DESTINATION ${VORN_PROGRAM_DIR})

# The library's sub-objects go in compiled: once installed the library file
# directory is read-only, and a source found there would be compiled, its .obj
# written beside it, on every compile. Their sources go with the documentation.
# Every other file of lib/ goes in as it is.
set(VORN_LIBRARY_OBJECTS Timing)
set(library_object_dir ${CMAKE_BINARY_DIR}/library-objects)
set(library_sources)
set(library_objects)
set(compile_library)
foreach(object ${VORN_LIBRARY_OBJECTS})
  list(APPEND library_sources ${CMAKE_SOURCE_DIR}/lib/${object}.lumo)
  list(APPEND library_objects ${library_object_dir}/${object}.obj ${library_object_dir}/${object}.TXT)
  list(APPEND compile_library COMMAND vornc -L ${library_object_dir} ${library_object_dir}/${object}.lumo)
endforeach()
# Every source is staged first, so library objects may use each other.
add_custom_command(OUTPUT ${library_objects}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${library_object_dir}
  COMMAND ${CMAKE_COMMAND} -E copy ${library_sources} ${library_object_dir}
  ${compile_library}
  DEPENDS ${library_sources} vornc VERBATIM)
add_custom_target(library_objects ALL DEPENDS ${library_objects})
install(FILES ${library_objects} DESTINATION ${VORN_PROGRAM_DIR})
install(FILES ${library_sources} DESTINATION ${VORN_DOC_DIR}/library)
set(library_files ${LIB_FILES})
list(REMOVE_ITEM library_files ${library_sources})
install(FILES ${library_files} DESTINATION ${VORN_PROGRAM_DIR})

file(RELATIVE_PATH program_dir_from_bin "/${CMAKE_INSTALL_BINDIR}" "/${VORN_PROGRAM_DIR}")
set(link_dir ${CMAKE_BINARY_DIR}/install-links)
file(MAKE_DIRECTORY ${link_dir})
foreach(program ${VORN_LINKED_PROGRAMS})
  file(CREATE_LINK ${program_dir_from_bin}/${program} ${link_dir}/${program} SYMBOLIC)
  install(FILES ${link_dir}/${program} DESTINATION ${CMAKE_INSTALL_BINDIR})
endforeach()

# Who answers for the package; the changelog names the same person.
set(VORN_MAINTAINER "Vorn developers <vorn@example.org>" CACHE STRING "The Debian package's maintainer")

# Debian wants manual pages and the changelog compressed, without time stamps.
set(compressed_docs)
foreach(program ${VORN_LINKED_PROGRAMS})
  set(page ${CMAKE_BINARY_DIR}/man/${program}.1)
  add_custom_command(OUTPUT ${page}.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/docs/${program}.1 ${page}
    COMMAND gzip -9nf ${page}
    DEPENDS ${CMAKE_SOURCE_DIR}/docs/${program}.1 VERBATIM)
  list(APPEND compressed_docs ${page}.gz)
  install(FILES ${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
set(changelog ${CMAKE_BINARY_DIR}/changelog)
configure_file(${CMAKE_SOURCE_DIR}/packaging/changelog.in ${changelog}.in @ONLY)
add_custom_command(OUTPUT ${changelog}.gz
  COMMAND ${CMAKE_COMMAND} -E copy ${changelog}.in ${changelog}
  COMMAND gzip -9nf ${changelog}
  DEPENDS ${changelog}.in VERBATIM)
list(APPEND compressed_docs ${changelog}.gz)
add_custom_target(compressed_docs ALL DEPENDS ${compressed_docs})
install(FILES ${changelog}.gz packaging/copyright DESTINATION ${VORN_DOC_DIR})

# The Vim files where Vim and Neovim look for them; the Lua module that starts the
# language client is Neovim's alone.
install(DIRECTORY ${CMAKE_BINARY_DIR}/editors/vim/ DESTINATION ${CMAKE_INSTALL_DATADIR}/nvim/site)
install(DIRECTORY ${CMAKE_BINARY_DIR}/editors/vim/ DESTINATION ${CMAKE_INSTALL_DATADIR}/vim/vimfiles
  PATTERN lua EXCLUDE)

set(packaging_dir ${CMAKE_SOURCE_DIR}/packaging)
install(FILES ${packaging_dir}/vorn.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${packaging_dir}/vorn-lumo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages)
install(FILES ${packaging_dir}/icons/vorn.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size 32 48 128 256)
  install(FILES ${packaging_dir}/icons/vorn-${size}.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME vorn.png)
endforeach()

install(FILES README.md DESTINATION ${VORN_DOC_DIR})
install(DIRECTORY docs/ DESTINATION ${VORN_DOC_DIR} FILES_MATCHING PATTERN "*.md" PATTERN "*.png")
# The examples' sources only: compiling them in place (scripts/run.sh) leaves the
# compiler's outputs beside them.
install(DIRECTORY examples DESTINATION ${VORN_DOC_DIR}
  PATTERN "*.obj" EXCLUDE PATTERN "*.TXT" EXCLUDE PATTERN "*.BIN" EXCLUDE PATTERN "*.lst" EXCLUDE)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vorn)
set(CPACK_PACKAGE_CONTACT "${VORN_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Development environment for the Rotorix 2 microcontroller")
# The synopsis is the summary; the description only continues it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "An editor, a compiler for Lumo and TWAM, and a serial loader that finds
the board on COM1..COM9 and downloads programs into its RAM. vornc compiles
and loads from the command line, boardsim simulates a board on a
pseudo-terminal, and vorn-lsp serves VS Code, Vim and Neovim, whose syntax
files come with the package.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Found at run time, so not seen by shlibdeps: Qt's window system plugins, the
# metric-compatible stand-in for "Courier New", and libcrypto for the loader's
# signature.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, fonts-liberation, libssl3")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
