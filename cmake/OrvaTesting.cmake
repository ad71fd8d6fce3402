# orva_gtest(<name> SOURCES ... [LIBS ...] [NETNS none|lo|lan] [QT|GUI] [LABELS ...]
#            [TIMEOUT s] [ENV K=V ...] [WRAP cmd ...] [WHOLE])
#
# Builds one GoogleTest binary and registers its cases with CTest.
#  NETNS lo   every case runs in a fresh network namespace with loopback up (default for
#             anything that opens a socket);
#  NETNS lan  adds a veth pair to a peer namespace with a default route, so broadcast and
#             multicast leave the test namespace only towards the peer;
#  NETNS none no namespace (pure computation).
#  QT         links the Qt-core test main (QCoreApplication); GUI links the widget main
#             (QApplication on the offscreen platform).
#  WHOLE      registers the binary as one CTest test instead of one per case.
#             Program (QT/GUI) binaries split per case are also run whole once, as the
#             test "<name>.whole" (label "whole" besides the area): their cases share one
#             process, its event loop and its libraries' state, and must stay correct so.
#  WRAP       a command put in front of the binary, inside the namespace (e.g. a script
#             that starts a private X server or secret service for the test).
#  TIMEOUT    a case's time on a quiet machine with room to spare (default 120 s; a whole
#             run gets three times as much). CTest's time-out only catches a hang, as every
#             wait inside ends at the tests' hang deadline: it is the figure times
#             ORVA_TEST_TIMEOUT_SCALE (default 5), room for a machine many times busier.
# Every binary gets a private HOME/XDG tree from the shared test main.
# The first label is the area (platform, media, app, sim, e2e); ctest -L <area> picks it.
#
# tests/costs.txt names the long tests with their measured seconds: CTest starts the
# costliest first (also in a fresh build tree, which has no timing history yet), so they
# run beside the short ones instead of holding up the end of the run. Those marked "slow"
# (stress cases, single tests over about 20 s) get the label slow: `ctest -LE slow` skips
# them for a quick run; scripts/test runs everything.
include(GoogleTest)

set(ORVA_NETNS_RUN ${PROJECT_SOURCE_DIR}/scripts/netns-run)
set(ORVA_TEST_TIMEOUT_SCALE 5 CACHE STRING "CTest's time-out of a test: its TIMEOUT figure times this")

set(_costs_file ${PROJECT_SOURCE_DIR}/tests/costs.txt)
set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_costs_file})
set(ORVA_TEST_COST_NAMES "")
if(EXISTS ${_costs_file})
  file(STRINGS ${_costs_file} _cost_lines REGEX "^[0-9]")
  foreach(_line IN LISTS _cost_lines)
    if(NOT _line MATCHES "^([0-9]+)[ \t]+([^ \t]+)([ \t]+slow)?[ \t]*$")
      message(FATAL_ERROR "tests/costs.txt: cannot read the line '${_line}' (seconds, test name, optional 'slow')")
    endif()
    set(ORVA_TEST_COST_${CMAKE_MATCH_2} ${CMAKE_MATCH_1})
    if(CMAKE_MATCH_3)
      set(ORVA_TEST_SLOW_${CMAKE_MATCH_2} TRUE)
    endif()
    list(APPEND ORVA_TEST_COST_NAMES ${CMAKE_MATCH_2})
  endforeach()
endif()

# The COST and LABELS of a test known at configure time (a whole binary).
function(_orva_test_cost test labels)
  if(DEFINED ORVA_TEST_COST_${test})
    if(ORVA_TEST_SLOW_${test})
      list(APPEND labels slow)
    endif()
    set_tests_properties(${test} PROPERTIES COST ${ORVA_TEST_COST_${test}} LABELS "${labels}")
  endif()
endfunction()

function(orva_gtest name)
  cmake_parse_arguments(T "QT;GUI;WHOLE" "NETNS;TIMEOUT" "SOURCES;LIBS;LABELS;ENV;WRAP" ${ARGN})
  if(NOT T_LABELS)
    message(FATAL_ERROR "orva_gtest(${name}): give LABELS (its area first: platform, media, app, sim, e2e)")
  endif()
  if(NOT T_NETNS)
    set(T_NETNS lo)
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  math(EXPR T_TIMEOUT "${T_TIMEOUT} * ${ORVA_TEST_TIMEOUT_SCALE}")
  add_executable(${name} ${T_SOURCES})
  orva_target(${name})
  if(T_GUI)
    target_link_libraries(${name} PRIVATE orva_test_guimain)
    list(APPEND T_ENV QT_QPA_PLATFORM=offscreen)
  elseif(T_QT)
    target_link_libraries(${name} PRIVATE orva_test_qtmain)
  else()
    target_link_libraries(${name} PRIVATE orva_test_main)
  endif()
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/common)
  list(APPEND T_ENV "ORVA_SOURCE_DIR=${PROJECT_SOURCE_DIR}" "ORVA_BINARY_DIR=${PROJECT_BINARY_DIR}")
  if(ORVA_SANITIZE)
    list(APPEND T_ENV "ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=1"
                      "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1"
                      "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp")
  endif()
  # The environment and the namespace launcher travel in the test command itself
  # (gtest_discover_tests cannot carry list-valued properties).
  set(launcher env ${T_ENV})
  if(T_NETNS STREQUAL "lo")
    list(APPEND launcher ${ORVA_NETNS_RUN})
  elseif(T_NETNS STREQUAL "lan")
    list(APPEND launcher ${ORVA_NETNS_RUN} --lan)
  endif()
  list(APPEND launcher ${T_WRAP})
  set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR "${launcher}")
  list(GET T_LABELS 0 area)
  # The sanitizer build is for the platform and media libraries: the other areas' binaries
  # are left out of it (still buildable by name, with no tests registered).
  if(ORVA_SANITIZE AND NOT area MATCHES "^(platform|media)$")
    set_target_properties(${name} PROPERTIES EXCLUDE_FROM_ALL TRUE)
    return()
  endif()
  if(T_WHOLE)
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT} LABELS "${T_LABELS}")
    _orva_test_cost(${name} "${T_LABELS}")
  else()
    # The cases are listed right after the link, in the build's parallel jobs: listing
    # them when ctest starts would run every binary once, one after another.
    gtest_discover_tests(${name}
      TEST_PREFIX "${name}."
      DISCOVERY_MODE POST_BUILD
      DISCOVERY_TIMEOUT 60
      TEST_LIST ${name}_TESTS
      PROPERTIES TIMEOUT ${T_TIMEOUT} LABELS ${area})
    # Discovery can pass one label only (its properties cannot hold a list): a script run
    # after the discovered list gives each case all of them, so -L picks cases by any
    # label, and gives the cases of tests/costs.txt their cost (and slow label).
    set(script "")
    list(LENGTH T_LABELS label_count)
    if(label_count GREATER 1)
      string(APPEND script "  set_tests_properties(\${${name}_TESTS} PROPERTIES LABELS \"${T_LABELS}\")\n")
    endif()
    foreach(test IN LISTS ORVA_TEST_COST_NAMES)
      string(FIND "${test}" "${name}." at)
      if(at EQUAL 0 AND NOT test STREQUAL "${name}.whole")
        set(labels ${T_LABELS})
        if(ORVA_TEST_SLOW_${test})
          list(APPEND labels slow)
        endif()
        string(APPEND script "  list(FIND ${name}_TESTS [==[${test}]==] at)\n  if(at GREATER -1)\n"
                             "    set_tests_properties([==[${test}]==] PROPERTIES COST ${ORVA_TEST_COST_${test}}"
                             " LABELS \"${labels}\")\n  endif()\n")
      endif()
    endforeach()
    if(script)
      set(label_script "${CMAKE_CURRENT_BINARY_DIR}/${name}_labels.cmake")
      file(WRITE "${label_script}" "if(${name}_TESTS)\n${script}endif()\n")
      set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${label_script}")
    endif()
    if(T_GUI OR T_QT)
      math(EXPR whole_timeout "${T_TIMEOUT} * 3")
      add_test(NAME ${name}.whole COMMAND ${name})
      set_tests_properties(${name}.whole PROPERTIES TIMEOUT ${whole_timeout} LABELS "${area};whole")
      _orva_test_cost(${name}.whole "${area};whole")
    endif()
  endif()
endfunction()
