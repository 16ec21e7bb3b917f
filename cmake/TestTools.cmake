# What the tests are built and run with besides the project's own code.
#
# GoogleTest: a native build takes the system's; a cross build (TOLVEX_GTEST_FROM_SOURCE, set by
# the toolchain files in cmake/toolchains) compiles the sources that Debian's libgtest-dev ships
# with the cross compiler and the target's flags, since the installed libraries are built for
# this machine's architecture.
if(TOLVEX_GTEST_FROM_SOURCE)
  set(TOLVEX_GTEST_SOURCE_DIR /usr/src/googletest/googletest
      CACHE PATH "GoogleTest's sources, compiled for the target of a cross build")
  if(NOT EXISTS ${TOLVEX_GTEST_SOURCE_DIR}/CMakeLists.txt)
    message(FATAL_ERROR "No GoogleTest sources in ${TOLVEX_GTEST_SOURCE_DIR} (libgtest-dev)")
  endif()
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  # GoogleTest's CMakeLists.txt predates the policy on link-time optimisation; it is built
  # without, and not held to the project's warnings. Its build names the targets GTest::gtest
  # and GTest::gtest_main, as find_package does.
  set(CMAKE_POLICY_DEFAULT_CMP0069 NEW)
  add_subdirectory(${TOLVEX_GTEST_SOURCE_DIR} ${PROJECT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  foreach(library gtest gtest_main)
    set_target_properties(${library} PROPERTIES INTERPROCEDURAL_OPTIMIZATION OFF)
    target_compile_options(${library} PRIVATE -w)
  endforeach()
else()
  find_package(GTest REQUIRED)
endif()

# The checkers in Python run on this machine, never through a cross build's emulator.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set_property(TARGET Python3::Interpreter PROPERTY CROSSCOMPILING_EMULATOR "")
