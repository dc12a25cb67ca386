# Installs into a temporary prefix and compiles the example with the installed
# vornc, started through its link in bin/: the example's Timing object lies only
# in the library file directory next to the real executable.
include(${CMAKE_CURRENT_LIST_DIR}/check.cmake)

set(prefix ${WORK_DIR}/prefix)
set(project ${WORK_DIR}/blinker)
file(REMOVE_RECURSE ${WORK_DIR})
run_expecting(0 install ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})

set(programs ${prefix}/lib/vorn)
foreach(program vorn vornc boardsim vorn-lsp)
  if(NOT IS_SYMLINK ${prefix}/bin/${program})
    message(FATAL_ERROR "${prefix}/bin/${program} is not a link")
  endif()
  file(READ_SYMLINK ${prefix}/bin/${program} target)
  if(NOT target STREQUAL "../lib/vorn/${program}")
    message(FATAL_ERROR "${program} links to ${target}")
  endif()
endforeach()
expect_files(${programs}/Timing.obj ${programs}/Timing.TXT)
if(EXISTS ${programs}/Timing.lumo)
  message(FATAL_ERROR "the library's sources would be compiled in a read-only directory")
endif()
file(SHA256 ${programs}/Timing.obj installed_timing)

# Outputs of a compile in the source tree's examples stay out of the install.
file(GLOB_RECURSE shipped_outputs ${prefix}/share/doc/vorn/examples/*.obj ${prefix}/share/doc/vorn/examples/*.TXT
  ${prefix}/share/doc/vorn/examples/*.BIN ${prefix}/share/doc/vorn/examples/*.lst)
if(shipped_outputs)
  message(FATAL_ERROR "compiler outputs installed with the examples: ${shipped_outputs}")
endif()

file(COPY ${SOURCE_DIR}/examples/blinker/ DESTINATION ${project} FILES_MATCHING PATTERN "*.lumo")
run_expecting(0 compile ${prefix}/bin/vornc ${project}/Blinker.lumo)
expect_files(${project}/Blinker.obj ${project}/Blinker.TXT ${project}/Led.obj ${project}/Led.TXT)
file(SHA256 ${programs}/Timing.obj loaded_timing)
if(NOT loaded_timing STREQUAL installed_timing OR EXISTS ${project}/Timing.obj)
  message(FATAL_ERROR "Timing.obj was not loaded unchanged from ${programs}")
endif()

# The project's stand-alone TWAM program, for F11.
run_expecting(0 blink ${prefix}/bin/vornc --dat-only ${project}/Blink.lumo)
expect_files(${project}/Blink.obj)

# The same compile without the library file directory cannot find Timing.
file(MAKE_DIRECTORY ${WORK_DIR}/empty)
run_expecting(1 missing ${prefix}/bin/vornc -L ${WORK_DIR}/empty ${project}/Blinker.lumo)
expect_contains("${missing_output}" "file for Timing")

run_expecting(0 help ${prefix}/bin/vornc --help)
expect_contains("${help_output}" "usage: vornc")
