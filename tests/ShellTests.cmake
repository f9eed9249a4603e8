# The desktop shell's tests. talvor_shell_tests runs headless on the virtual loop (and GLib's,
# which needs no display): it is part of the quick loop.
file(GLOB_RECURSE SHELL_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/Platform/*.cpp
     ${CMAKE_CURRENT_SOURCE_DIR}/App/*.cpp)
list(FILTER SHELL_TEST_SOURCES EXCLUDE REGEX "DisplayTests\\.cpp$")
add_executable(talvor_shell_tests ${SHELL_TEST_SOURCES} ${CMAKE_CURRENT_SOURCE_DIR}/support/ChildProcess.cpp)
target_link_libraries(talvor_shell_tests PRIVATE TalvorPlannerApp GTest::gtest GTest::gtest_main GTest::gmock)
target_compile_definitions(talvor_shell_tests PRIVATE
  TALVOR_TESTDATA_DIR="${TALVOR_TESTDATA_DIR}"
  TALVOR_FIXTURES_DIR="${CMAKE_CURRENT_SOURCE_DIR}/fixtures"
  TALVOR_TOOLS_DIR="${CMAKE_SOURCE_DIR}/tools"
  TALVOR_PROGRAM="$<TARGET_FILE:talvor-planner>")
gtest_discover_tests(talvor_shell_tests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60)

