# The widgets' tests and those of the records the program shares with them: headless, on real
# files in temporary folders, part of the quick loop.
file(GLOB_RECURSE WIDGET_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/Widget/*.cpp
     ${CMAKE_CURRENT_SOURCE_DIR}/Shared/*.cpp)
add_executable(talvor_widget_tests ${WIDGET_TEST_SOURCES} $<TARGET_OBJECTS:talvor_test_paths>)
target_link_libraries(talvor_widget_tests PRIVATE TalvorPlannerWidget GTest::gtest GTest::gtest_main)
add_dependencies(talvor_widget_tests test_locales)
gtest_discover_tests(talvor_widget_tests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60)
