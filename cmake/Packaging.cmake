# What is installed besides the programs, and the packages that CPack makes of it.
#
# cmake --install puts the programs in bin, the manual pages in share/man/man1 and the README in
# share/doc/tolvex. The Debian package (cpack -G DEB) lays the same out as Debian's policy asks,
# under /usr: the programs in games, the manual pages and the changelog compressed, the licence
# as the machine-readable copyright file. The tarball (cpack -G TGZ) is a door directory
# instead: tolvex/ with the programs, Synchronet's install-xtrn.ini, the README with its
# pictures, the licence and the manual pages, ready to unpack under a BBS's door folder.

set(TOLVEX_MAN_PAGES)
foreach(page ${TOLVEX_PROGRAMS})
  configure_file(${PROJECT_SOURCE_DIR}/man/${page}.1 ${PROJECT_BINARY_DIR}/man/${page}.1 @ONLY)
  list(APPEND TOLVEX_MAN_PAGES ${PROJECT_BINARY_DIR}/man/${page}.1)
endforeach()

install(FILES ${TOLVEX_MAN_PAGES} DESTINATION share/man/man1)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/xtrn/install-xtrn.ini
        DESTINATION share/doc/tolvex)

# The door directory of the tarball, left out of a plain cmake --install.
install(TARGETS ${TOLVEX_PROGRAMS} RUNTIME DESTINATION . COMPONENT DoorDirectory
        EXCLUDE_FROM_ALL)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/xtrn/install-xtrn.ini
        DESTINATION . COMPONENT DoorDirectory EXCLUDE_FROM_ALL)
install(FILES ${TOLVEX_MAN_PAGES} DESTINATION man/man1 COMPONENT DoorDirectory EXCLUDE_FROM_ALL)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION . COMPONENT DoorDirectory EXCLUDE_FROM_ALL)
# The README shows its pictures from docs/pictures beside it, in both packages.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/pictures DESTINATION docs
        COMPONENT DoorDirectory EXCLUDE_FROM_ALL)

# The builder of a package is its maintainer: Debian's tools read DEBFULLNAME and DEBEMAIL.
set(TOLVEX_DEFAULT_MAINTAINER "")
if(DEFINED ENV{DEBFULLNAME} AND DEFINED ENV{DEBEMAIL})
  set(TOLVEX_DEFAULT_MAINTAINER "$ENV{DEBFULLNAME} <$ENV{DEBEMAIL}>")
endif()
set(TOLVEX_MAINTAINER "${TOLVEX_DEFAULT_MAINTAINER}"
    CACHE STRING "The Maintainer field of the Debian package: Name <address>")

include(${CMAKE_CURRENT_LIST_DIR}/DebianPackage.cmake)

set(CPACK_PACKAGE_NAME tolvex)
set(CPACK_PACKAGE_VENDOR "Tolvex")
set(CPACK_PACKAGE_CONTACT "${TOLVEX_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Keno game door for BBS callers")
set(CPACK_PACKAGE_DESCRIPTION
    "Tolvex is a Keno game for the callers of a bulletin board system, started
by the BBS as a door on one of its nodes. The caller plays ten turns a day
on a full-screen ANSI board; scores build monthly standings shared by every
node, written out as bulletins. The door takes its caller on a serial port,
on standard input and output, or on an inherited socket, with telnet and
UTF-8 where the host needs them. tolvset writes each node's configuration.")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
set(CPACK_STRIP_FILES ON)
set(CPACK_SOURCE_IGNORE_FILES "/build/" "/demo-node/" "/\\\\.git/")

set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${TOLVEX_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# A cross build names its target's architecture; a native one takes dpkg's.
if(TOLVEX_DEBIAN_ARCHITECTURE)
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${TOLVEX_DEBIAN_ARCHITECTURE})
endif()
# dpkg-shlibdeps names the shared libraries that dynamically linked programs need (none for
# static ones). It knows only this machine's libraries, so a dynamic cross build names none.
if(NOT CMAKE_CROSSCOMPILING)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()

# Each generator takes its own layout: the settings below are read when cpack runs.
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_BINARY_DIR}/CPackLayout.cmake)
file(WRITE ${PROJECT_BINARY_DIR}/CPackLayout.cmake
     "if(CPACK_GENERATOR STREQUAL \"TGZ\")
  set(CPACK_INSTALL_CMAKE_PROJECTS \"${PROJECT_BINARY_DIR};tolvex;DoorDirectory;/\")
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
  set(CPACK_PACKAGING_INSTALL_PREFIX /tolvex)
  set(CPACK_PACKAGE_FILE_NAME tolvex-${PROJECT_VERSION}-linux-\${CPACK_SYSTEM_PROCESSOR})
else()
  set(CPACK_INSTALL_CMAKE_PROJECTS \"${PROJECT_BINARY_DIR};tolvex;DebianPackage;/\")
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
endif()
")
# The tarball's name carries the architecture as sysops know it (x86_64, aarch64, armhf).
if(TOLVEX_TARBALL_ARCHITECTURE)
  set(CPACK_SYSTEM_PROCESSOR ${TOLVEX_TARBALL_ARCHITECTURE})
else()
  set(CPACK_SYSTEM_PROCESSOR ${CMAKE_SYSTEM_PROCESSOR})
endif()

include(CPack)
