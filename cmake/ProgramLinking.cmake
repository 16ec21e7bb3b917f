# How the two installed programs are linked and hardened in the optimised build.
#
# The door starts for every call: loading and relocating the shared C++ runtime took a third of
# its start-up, and the runtime's pages a third of its resident memory. A static program is one
# file that runs on any Linux of its architecture, whatever the age of its C library, with no
# loader nor relocations before its first byte. Static glibc is safe for both programs: neither
# asks a name service (no user, group or host look-ups by name) nor loads a locale or character
# set. A distribution that updates the C library for every program turns TOLVEX_STATIC off and
# gets programs linked against the system's shared C and C++ runtimes.
option(TOLVEX_STATIC "Link the optimised programs statically (off: against the shared runtimes)"
       ON)

set(TOLVEX_OPTIMISED_PROGRAMS OFF)
if(NOT CMAKE_BUILD_TYPE STREQUAL "Debug" AND NOT TOLVEX_FUZZ)
  set(TOLVEX_OPTIMISED_PROGRAMS ON)
  # Debian's hardening: checked buffer functions, guarded stacks, and the relocations resolved
  # at start and then made read-only (the last two only matter to a dynamically linked program).
  add_compile_options(-U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=2 -fstack-protector-strong)
  add_link_options(-Wl,-z,relro -Wl,-z,now)
endif()

# Links an installed program (tolvex, tolvset) as the options above say.
function(tolvex_link_program target)
  if(TOLVEX_OPTIMISED_PROGRAMS AND TOLVEX_STATIC)
    target_link_options(${target} PRIVATE -static)
  endif()
endfunction()
