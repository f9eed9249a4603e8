# The browsers' host program: its framing and answers on a recording planner, headless, and the
# host itself on a bus of the test's own.
file(GLOB_RECURSE BROWSER_HOST_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/BrowserExtension/*.cpp)
add_executable(talvor_browser_host_tests ${BROWSER_HOST_TEST_SOURCES} $<TARGET_OBJECTS:talvor_child_process>
               $<TARGET_OBJECTS:talvor_test_paths>)
target_link_libraries(talvor_browser_host_tests PRIVATE TalvorBrowserHost GTest::gtest GTest::gtest_main)
add_dependencies(talvor_browser_host_tests talvor-browser-host)
gtest_discover_tests(talvor_browser_host_tests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60)
