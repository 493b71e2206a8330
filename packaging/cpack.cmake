# The packaging configuration, included by the top CMakeLists.txt after
# the build: cpack -G DEB in a Linux build folder makes the Debian package
# of the eight programs, cpack -G ZIP in the Windows one the zip
# (packaging/package runs either and checks what it made).
# Folders in the packages are 0755 whatever the umask.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS ${suite_folder_mode})
# The zip holds one folder of that name.
if(WIN32)
  set(CPACK_PACKAGE_FILE_NAME puzzlesuite-${PROJECT_VERSION}-windows-x64)
endif()
set(CPACK_PACKAGE_NAME puzzlesuite)
set(CPACK_PACKAGE_VENDOR "The puzzle suite team")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Eight small batch console puzzle programs")
set(CPACK_PACKAGE_INSTALL_DIRECTORY puzzlesuite)
if(NOT WIN32)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)  # the zip holds its one folder alone
endif()
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "The puzzle suite team <puzzlesuite@example.invalid>")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
# CPack puts the summary before it, as the synopsis.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Each program is started with no arguments in a folder that holds its input
file, reads one puzzle instance from it, and writes one answer to
output.txt, to the console, or both: three decoders rebuild a message from
an anagram-keyed word list (velmora, velmora2, velmora3), drostane
enciphers a text file line by line, kelvaris sweeps a square map for a path
length, quorvel2 counts a greedy chain of shifts, and fendaro and fendaro2
report the leader of a race grid after a list of overtakes.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The package's file times: cpack reads this script when it runs.
# A Debian package has a manual page for every program, or is not made:
# cpack stops with packaging/package's own line.
file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/cpack_epoch.cmake CONTENT
"if(NOT DEFINED ENV{SOURCE_DATE_EPOCH} AND NOT \"@suite_epoch@\" STREQUAL \"\")
  set(ENV{SOURCE_DATE_EPOCH} @suite_epoch@)
endif()
if(CPACK_GENERATOR STREQUAL \"DEB\")
  foreach(program @suite_programs@)
    if(NOT EXISTS \"@PROJECT_BINARY_DIR@/man/\${program}.1.gz\")
      message(FATAL_ERROR \"@PROJECT_BINARY_DIR@ has no manual page for \${program} (configured without scdoc? apt-get install scdoc, then configure and build again)\")
    endif()
  endforeach()
endif()
" @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_BINARY_DIR}/cpack_epoch.cmake)
if(NOT SUITE_STATIC)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()
include(CPack)
