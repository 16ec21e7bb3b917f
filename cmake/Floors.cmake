# The house is built floor by floor: every folder of the programs is one library that links the
# folder directly below it, and nothing above. Code that calls the operating system sits in a
# subfolder named after it (posix/, windows/) beside the portable code of its folder; the
# one for this build is chosen here, once. The floors' order, and what each may use, is listed in
# tests/structure/floors.txt, which the test Structure.HouseIsOneWay holds the code to.
if(WIN32)
  set(TOLVEX_OS windows)
else()
  set(TOLVEX_OS posix)
endif()

# tolvex_floor(<library> <library below>): the folder's portable sources and those of this
# build's operating system, main.cpp left to the program that owns it.
function(tolvex_floor name below)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp
       ${CMAKE_CURRENT_SOURCE_DIR}/${TOLVEX_OS}/*.cpp)
  list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/main.cpp)
  add_library(${name} STATIC ${sources})
  target_link_libraries(${name} PUBLIC ${below})
endfunction()
