# Builds the Debian package and checks what a user's machine gets from it: the
# layout of the install test under /usr, the desktop entry, the .lumo MIME type,
# the manual pages, the editor files, dependencies on everything found only at run
# time, and that Debian's own checker, lintian, finds no error and no warning.
include(${CMAKE_CURRENT_LIST_DIR}/check.cmake)

file(REMOVE_RECURSE ${WORK_DIR})
run_expecting(0 cpack cpack -G DEB --config ${BUILD_DIR}/CPackConfig.cmake -B ${WORK_DIR})
file(GLOB package ${WORK_DIR}/vorn_*.deb)
list(LENGTH package package_count)
if(NOT package_count EQUAL 1)
  message(FATAL_ERROR "expected one vorn_*.deb in ${WORK_DIR}: ${cpack_output}")
endif()

run_expecting(0 contents dpkg-deb --contents ${package})
expect_contains("${contents_output}"
  " ./usr/bin/vorn -> ../lib/vorn/vorn\n"
  " ./usr/bin/vornc -> ../lib/vorn/vornc\n"
  " ./usr/bin/boardsim -> ../lib/vorn/boardsim\n"
  " ./usr/bin/vorn-lsp -> ../lib/vorn/vorn-lsp\n"
  " ./usr/lib/vorn/vorn\n" " ./usr/lib/vorn/vornc\n" " ./usr/lib/vorn/boardsim\n" " ./usr/lib/vorn/vorn-lsp\n"
  " ./usr/lib/vorn/Timing.obj\n"
  " ./usr/share/applications/vorn.desktop\n"
  " ./usr/share/mime/packages/vorn-lumo.xml\n"
  " ./usr/share/icons/hicolor/scalable/apps/vorn.svg\n"
  " ./usr/share/icons/hicolor/48x48/apps/vorn.png\n"
  " ./usr/share/man/man1/vorn.1.gz\n" " ./usr/share/man/man1/vornc.1.gz\n"
  " ./usr/share/man/man1/boardsim.1.gz\n" " ./usr/share/man/man1/vorn-lsp.1.gz\n"
  " ./usr/share/doc/vorn/changelog.gz\n" " ./usr/share/doc/vorn/copyright\n"
  " ./usr/share/vim/vimfiles/syntax/lumo.vim\n" " ./usr/share/vim/vimfiles/ftdetect/lumo.vim\n"
  " ./usr/share/nvim/site/syntax/lumo.vim\n" " ./usr/share/nvim/site/lua/vorn.lua\n"
  " ./usr/share/doc/vorn/guide.md\n"
  " ./usr/share/doc/vorn/examples/blinker/Blinker.lumo\n")
string(FIND "${contents_output}" "./usr/lib/vorn/Timing.lumo" library_source)
string(FIND "${contents_output}" "./usr/local/" outside_usr)
string(REGEX MATCH "/examples/[^\n]*\\.(obj|TXT|BIN|lst)\n" example_output "${contents_output}")
if(NOT library_source EQUAL -1 OR NOT outside_usr EQUAL -1 OR example_output)
  message(FATAL_ERROR "unexpected files in the package:\n${contents_output}")
endif()

run_expecting(0 fields dpkg-deb --field ${package} Package Depends)
expect_contains("${fields_output}" "Package: vorn\n"
  "libc6" "libstdc++6" "libqt6widgets6" "libssl3" "qt6-qpa-plugins" "fonts-liberation")

set(root ${WORK_DIR}/root)
run_expecting(0 extract dpkg-deb --extract ${package} ${root})
run_expecting(0 desktop desktop-file-validate ${root}/usr/share/applications/vorn.desktop)
if(NOT desktop_output STREQUAL "")
  message(FATAL_ERROR "vorn.desktop: ${desktop_output}")
endif()
run_expecting(0 mime update-mime-database ${root}/usr/share/mime)
file(READ ${root}/usr/share/mime/globs globs)
expect_contains("${globs}" "text/x-lumo:*.lumo")
foreach(program vorn vornc boardsim vorn-lsp)
  run_expecting(0 manual gzip -dc ${root}/usr/share/man/man1/${program}.1.gz COMMAND groff -man -ww -z)
  if(NOT manual_output STREQUAL "")
    message(FATAL_ERROR "${program}.1: ${manual_output}")
  endif()
endforeach()

# Tags of information level (I:) are no fault; errors and warnings are.
run_expecting(0 lintian lintian --fail-on error,warning ${package})
string(REGEX MATCHALL "(^|\n)[EW]: [^\n]*" complaints "${lintian_output}")
if(complaints)
  message(FATAL_ERROR "lintian:\n${lintian_output}")
endif()
