# The programs' version is the project's: one generated header carries it to the code, so that
# --version, the manual pages and the packages never disagree.
configure_file(${CMAKE_CURRENT_LIST_DIR}/program_version.h.in
               ${PROJECT_BINARY_DIR}/generated/program_version.h @ONLY)
include_directories(${PROJECT_BINARY_DIR}/generated)
