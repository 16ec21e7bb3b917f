# The Debian package's contents, the DebianPackage component that cpack -G DEB installs (a plain
# cmake --install leaves it out). It follows Debian's policy so that lintian accepts it: the
# programs in /usr/games for the section games, the manual pages and the changelog compressed
# with gzip -9n, the licence as a machine-readable copyright file, no .comment or .note section
# in the programs, and an override, with its reason, for the static programs.

set(TOLVEX_DEB_DOC share/doc/tolvex)
set(TOLVEX_DEB_FILES ${PROJECT_BINARY_DIR}/debian)

install(TARGETS ${TOLVEX_PROGRAMS} RUNTIME DESTINATION games COMPONENT DebianPackage EXCLUDE_FROM_ALL)
install(FILES ${TOLVEX_MAN_PAGES} DESTINATION share/man/man1 COMPONENT DebianPackage
        EXCLUDE_FROM_ALL)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/xtrn/install-xtrn.ini
        DESTINATION ${TOLVEX_DEB_DOC} COMPONENT DebianPackage EXCLUDE_FROM_ALL)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/pictures DESTINATION ${TOLVEX_DEB_DOC}/docs
        COMPONENT DebianPackage EXCLUDE_FROM_ALL)

# The copyright file in Debian's machine-readable format, the licence's text from LICENSE (Debian
# names the MIT licence "Expat").
file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE TOLVEX_LICENCE_LINES)
list(FILTER TOLVEX_LICENCE_LINES EXCLUDE REGEX "^(MIT License|Copyright .*)$")
set(TOLVEX_LICENCE_TEXT "")
foreach(line IN LISTS TOLVEX_LICENCE_LINES)
  if(line STREQUAL "")
    string(APPEND TOLVEX_LICENCE_TEXT " .\n")
  else()
    string(APPEND TOLVEX_LICENCE_TEXT " ${line}\n")
  endif()
endforeach()
string(REGEX REPLACE "^ \\.\n" "" TOLVEX_LICENCE_TEXT "${TOLVEX_LICENCE_TEXT}")
file(WRITE ${TOLVEX_DEB_FILES}/copyright
     "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: Tolvex

Files: *
Copyright: 2026-2027 The Tolvex developers
License: Expat

License: Expat
${TOLVEX_LICENCE_TEXT}")
install(FILES ${TOLVEX_DEB_FILES}/copyright DESTINATION ${TOLVEX_DEB_DOC}
        COMPONENT DebianPackage EXCLUDE_FROM_ALL)

if(TOLVEX_OPTIMISED_PROGRAMS AND TOLVEX_STATIC)
  install(FILES ${CMAKE_CURRENT_LIST_DIR}/debian/lintian-overrides DESTINATION
          share/lintian/overrides RENAME tolvex COMPONENT DebianPackage EXCLUDE_FROM_ALL)
endif()

# What is made as the package is laid out: the changelog from CHANGELOG.md (a native package's
# changelog.gz), the compressed manual pages, and the programs without the compiler's notes.
find_program(TOLVEX_GZIP gzip)
find_package(Python3 COMPONENTS Interpreter)
install(
  CODE "
  set(root \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}\")
  if(\"${TOLVEX_MAINTAINER}\" STREQUAL \"\")
    message(FATAL_ERROR \"The Debian package needs a maintainer: set TOLVEX_MAINTAINER, or \"
                        \"DEBFULLNAME and DEBEMAIL before configuring\")
  endif()
  execute_process(COMMAND \"${Python3_EXECUTABLE}\"
                          \"${PROJECT_SOURCE_DIR}/scripts/debian-changelog.py\"
                          \"${PROJECT_SOURCE_DIR}/CHANGELOG.md\" tolvex ${PROJECT_VERSION}
                          \"${TOLVEX_MAINTAINER}\" \"\${root}/${TOLVEX_DEB_DOC}/changelog\"
                  COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND \"${TOLVEX_GZIP}\" -9nf \"\${root}/${TOLVEX_DEB_DOC}/changelog\"
                  COMMAND_ERROR_IS_FATAL ANY)
  foreach(program ${TOLVEX_PROGRAMS})
    execute_process(COMMAND \"${TOLVEX_GZIP}\" -9nf \"\${root}/share/man/man1/\${program}.1\"
                    COMMAND_ERROR_IS_FATAL ANY)
  endforeach()
  foreach(program ${TOLVEX_PROGRAMS})
    execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment --remove-section=.note
                            \"\${root}/games/\${program}\" COMMAND_ERROR_IS_FATAL ANY)
  endforeach()
  "
  COMPONENT DebianPackage EXCLUDE_FROM_ALL)
