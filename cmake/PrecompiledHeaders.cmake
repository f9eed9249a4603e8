# Most of each source's preprocessed text is the standard library's, and GoogleTest's in the
# tests: nine tenths of it in a test file, which the compiler parsed anew for each file. Each
# program and library here parses those headers once, into a precompiled header. The sanitizer
# build, the slowest, uses them for its libraries too. In the Release build g++ 12 then reports
# the standard library's own string copies as overflows (false -Wstringop-overflow), which its
# headers otherwise keep to themselves, and clang's header names its checkout, which no other
# clone's cache would match: those builds parse the headers once per batch instead.
# Only headers found through the include path are named, so that the header's text, and with it
# the compiler cache's key, is the same in every checkout.
set(TALVOR_STANDARD_PRECOMPILED
  <algorithm> <array> <chrono> <cmath> <cstdint> <filesystem> <functional> <map> <memory> <optional> <set>
  <string> <string_view> <unordered_map> <utility> <variant> <vector>)

# The compiler cache serves a source built on a precompiled header only when it is told not to
# look for macros and times the header hides, and to take a header as new as the build.
function(talvor_precompile target)
  target_precompile_headers(${target} PRIVATE ${TALVOR_STANDARD_PRECOMPILED} ${ARGN})
  get_target_property(launcher ${target} CXX_COMPILER_LAUNCHER)
  if(launcher MATCHES "ccache")
    set_target_properties(${target} PROPERTIES CXX_COMPILER_LAUNCHER
      "env;CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime;${launcher}")
  endif()
endfunction()

if(TALVOR_SANITIZE)
  foreach(target Morvane Platform TalvorShared TalvorPlannerWidget TalvorPlannerApp)
    talvor_precompile(${target})
  endforeach()
  talvor_precompile(PlatformLinux <gtk/gtk.h>)
endif()

# The test programs, each found by its linking GoogleTest.
function(talvor_test_programs out)
  set(programs "")
  if(TALVOR_TESTS AND NOT TALVOR_FUZZ)
    get_property(test_targets DIRECTORY ${CMAKE_SOURCE_DIR}/tests PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target ${test_targets})
      get_target_property(type ${target} TYPE)
      get_target_property(libraries ${target} LINK_LIBRARIES)
      if(type STREQUAL "EXECUTABLE" AND "GTest::gtest" IN_LIST libraries)
        list(APPEND programs ${target})
      endif()
    endforeach()
  endif()
  set(${out} ${programs} PARENT_SCOPE)
endfunction()

# GTK's headers too where a test program links GTK.
talvor_test_programs(test_programs)
foreach(target ${test_programs})
  # A sanitized test file compiles in half the time unoptimised, where the sanitizers also see
  # every access the optimiser would have dropped; the libraries under test keep the build's -O1.
  # The programs whose tests wait on real seconds (the display's, the live cloud's) keep it too:
  # their copies of inline code would also serve the program's own code they run in-process.
  if(TALVOR_SANITIZE AND NOT target MATCHES "^(talvor_display_tests|morvane_live_tests)$")
    target_compile_options(${target} PRIVATE -O0)
  endif()
  get_target_property(libraries ${target} LINK_LIBRARIES)
  if("PkgConfig::GTK3" IN_LIST libraries)
    talvor_precompile(${target} <gtest/gtest.h> <gmock/gmock.h> <gtk/gtk.h>)
  else()
    talvor_precompile(${target} <gtest/gtest.h> <gmock/gmock.h>)
  endif()
endforeach()
