# Warnings and sanitizer flags shared by every target of ours.
set(ORVA_WARNINGS -Wall -Wextra -Wno-unused-parameter)

# orva_target(<target>): our warnings, plus ASan/UBSan in a sanitizer build, plus the
# libFuzzer coverage instrumentation in a fuzz build.
function(orva_target tgt)
  target_compile_options(${tgt} PRIVATE ${ORVA_WARNINGS})
  if(ORVA_FUZZ)
    target_compile_options(${tgt} PRIVATE -fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
                                          -fno-sanitize-recover=undefined)
    target_link_options(${tgt} PUBLIC -fsanitize=address,undefined)
  elseif(ORVA_SANITIZE)
    target_compile_options(${tgt} PRIVATE -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    target_link_options(${tgt} PUBLIC -fsanitize=address,undefined)
  endif()
endfunction()

# Linking the test programs with GNU ld costs more than compiling them (each GUI test
# links the whole program library with its debug info): lld links the same in a fraction.
option(ORVA_USE_LLD "Link with lld when the compiler can" ON)
if(ORVA_USE_LLD)
  include(CheckLinkerFlag)
  check_linker_flag(CXX -fuse-ld=lld ORVA_HAVE_LLD)
  if(ORVA_HAVE_LLD)
    add_link_options(-fuse-ld=lld)
  endif()
endif()

# Debug information of RelWithDebInfo: "lines" (the default) keeps what backtraces need
# (functions, files and lines, -g1), "full" adds the variables for stepping in a debugger.
# Lines compile a fifth faster and link smaller; CI and the working checkout use the same,
# so the compiler cache serves one from the other.
set(ORVA_DEBUG_INFO lines CACHE STRING "Debug information of RelWithDebInfo builds: lines or full")
set_property(CACHE ORVA_DEBUG_INFO PROPERTY STRINGS lines full)
if(ORVA_DEBUG_INFO STREQUAL "lines")
  foreach(_lang C CXX)
    string(REGEX REPLACE "(^| )-g( |$)" "\\1-g1\\2" CMAKE_${_lang}_FLAGS_RELWITHDEBINFO "${CMAKE_${_lang}_FLAGS_RELWITHDEBINFO}")
  endforeach()
elseif(NOT ORVA_DEBUG_INFO STREQUAL "full")
  message(FATAL_ERROR "ORVA_DEBUG_INFO is full or lines, not ${ORVA_DEBUG_INFO}")
endif()

# The optimisation of the tests' own code (tests/), not of the code under test; empty
# keeps the build type's.
set(ORVA_TEST_CODE_OPTIMIZE -Og CACHE STRING "Optimisation flag of the test sources (not the code under test)")
