# The share program's tests: its decisions on fake providers and its file effects in a
# temporary home, headless.
file(GLOB_RECURSE SHARE_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/ShareExtension/*.cpp)
add_executable(talvor_share_tests ${SHARE_TEST_SOURCES} $<TARGET_OBJECTS:talvor_child_process>
               $<TARGET_OBJECTS:talvor_test_paths>)
target_link_libraries(talvor_share_tests PRIVATE TalvorPlannerShare GTest::gtest GTest::gtest_main)
gtest_discover_tests(talvor_share_tests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60)
