# Each of the product's sources is compiled with cmake/LocaleFree.h included first: the calls
# that follow the process's locale are deprecated there, so that a floating std::to_string, a
# strtod or a <cctype> test in the product fails the build at its place, as the compiler sees the
# call (tools/check-locale-free reads the rest from the text). g++ takes the attribute on a
# redeclaration of a function already defined inline; clang (the fuzz build) does not, and the
# g++ builds check the same sources.
set(TALVOR_PRODUCT_TARGETS
  Morvane Platform PlatformLinux EdsCalendarStore talvor-calendar TalvorShared TalvorPlannerWidget talvor-widgets
  TalvorPlannerApp talvor-planner TalvorPlannerShare talvor-share TalvorBrowserHost talvor-browser-host)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  foreach(target ${TALVOR_PRODUCT_TARGETS})
    # Found through the include path, so that the command, and with it the compiler cache's key,
    # is the same in every checkout. A target with a precompiled header takes it there: a header
    # included ahead of the precompiled one would leave that unused.
    get_target_property(precompiled ${target} PRECOMPILE_HEADERS)
    if(precompiled)
      target_precompile_headers(${target} PRIVATE [["cmake/LocaleFree.h"]])
    else()
      target_compile_options(${target} PRIVATE "SHELL:-include cmake/LocaleFree.h")
    endif()
  endforeach()
endif()
