# Shell tests that take more than about five seconds under the sanitizers (label `slow`).
set(TALVOR_SLOW_SHELL_TESTS "QuickAddForm.FileBytes*")

# The desktop shell's tests. talvor_shell_tests runs headless on the virtual loop (and GLib's,
# which needs no display): it is part of the quick loop.
file(GLOB_RECURSE SHELL_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/Platform/*.cpp
     ${CMAKE_CURRENT_SOURCE_DIR}/App/*.cpp)
list(FILTER SHELL_TEST_SOURCES EXCLUDE REGEX "DisplayTests\\.cpp$|/tests/Platform/Linux/")
add_executable(talvor_shell_tests ${SHELL_TEST_SOURCES} ${CMAKE_CURRENT_SOURCE_DIR}/support/ChildProcess.cpp
               ${CMAKE_CURRENT_SOURCE_DIR}/support/FaultProxy.cpp)
target_link_libraries(talvor_shell_tests PRIVATE TalvorPlannerApp GTest::gtest GTest::gtest_main GTest::gmock)
target_compile_definitions(talvor_shell_tests PRIVATE
  TALVOR_TESTDATA_DIR="${TALVOR_TESTDATA_DIR}"
  TALVOR_FIXTURES_DIR="${CMAKE_CURRENT_SOURCE_DIR}/fixtures"
  TALVOR_RESOURCES_DIR="${CMAKE_SOURCE_DIR}/App/Resources"
  TALVOR_TOOLS_DIR="${CMAKE_SOURCE_DIR}/tools"
  TALVOR_PROGRAM="$<TARGET_FILE:talvor-planner>")
gtest_discover_tests(talvor_shell_tests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                     TEST_FILTER "-${TALVOR_SLOW_SHELL_TESTS}")
gtest_discover_tests(talvor_shell_tests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                     TEST_FILTER "${TALVOR_SLOW_SHELL_TESTS}" PROPERTIES LABELS slow
                     TEST_LIST talvor_slow_shell_tests)

# talvor_linux_tests: the Linux adapters that need no display (GLib's loop, the session bus's
# services, key names, the application catalogue), headless and part of the quick loop.
file(GLOB LINUX_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/Platform/Linux/*Tests.cpp)
list(FILTER LINUX_TEST_SOURCES EXCLUDE REGEX "DisplayTests\\.cpp$")
add_executable(talvor_linux_tests ${LINUX_TEST_SOURCES} ${CMAKE_CURRENT_SOURCE_DIR}/support/ChildProcess.cpp)
target_link_libraries(talvor_linux_tests PRIVATE PlatformLinux EdsCalendarStore ${TALVOR_DESKTOP_LIBRARIES} GTest::gtest
                      GTest::gtest_main)
# The calendar module is loaded into it as into the program, which gives the module the core.
set_target_properties(talvor_linux_tests PROPERTIES ENABLE_EXPORTS ON)
add_dependencies(talvor_linux_tests talvor-calendar)
target_compile_definitions(talvor_linux_tests PRIVATE
  TALVOR_TESTDATA_DIR="${TALVOR_TESTDATA_DIR}"
  TALVOR_FIXTURES_DIR="${CMAKE_CURRENT_SOURCE_DIR}/fixtures"
  TALVOR_TOOLS_DIR="${CMAKE_SOURCE_DIR}/tools"
  TALVOR_RESOURCES_DIR="${CMAKE_SOURCE_DIR}/App/Resources"
  TALVOR_CALENDAR_MODULE="$<TARGET_FILE:talvor-calendar>")
gtest_discover_tests(talvor_linux_tests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60)

# talvor_display_tests starts real windows, a real web view and the program itself on a
# virtual display with a private session bus (scripts/with-display), as one slow test.
file(GLOB_RECURSE DISPLAY_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*DisplayTests.cpp)
add_executable(talvor_display_tests ${DISPLAY_TEST_SOURCES} ${CMAKE_CURRENT_SOURCE_DIR}/support/ChildProcess.cpp
               ${CMAKE_CURRENT_SOURCE_DIR}/support/Screenshot.cpp ${CMAKE_CURRENT_SOURCE_DIR}/support/WebFixtureServer.cpp
               ${CMAKE_CURRENT_SOURCE_DIR}/support/FaultProxy.cpp)
target_link_libraries(talvor_display_tests PRIVATE TalvorPlannerApp PlatformLinux EdsCalendarStore
                      ${TALVOR_DESKTOP_LIBRARIES} GTest::gtest GTest::gtest_main)
target_compile_definitions(talvor_display_tests PRIVATE
  TALVOR_TESTDATA_DIR="${TALVOR_TESTDATA_DIR}"
  TALVOR_FIXTURES_DIR="${CMAKE_CURRENT_SOURCE_DIR}/fixtures"
  TALVOR_SCREENSHOT_DIR="${CMAKE_BINARY_DIR}/screenshots"
  TALVOR_RESOURCES_DIR="${CMAKE_SOURCE_DIR}/App/Resources"
  TALVOR_PROGRAM="$<TARGET_FILE:talvor-planner>")
add_test(NAME ShellDisplay COMMAND ${CMAKE_SOURCE_DIR}/scripts/with-display $<TARGET_FILE:talvor_display_tests>)
set_tests_properties(ShellDisplay PROPERTIES LABELS slow TIMEOUT 600)
# The hot key's end-to-end test presses keys, after which GTK in that process dates its later
# focus requests by the key's time, older than other programs' windows: it runs in a process,
# and on a display, of its own.
add_test(NAME TimerHotKeyDisplay COMMAND ${CMAKE_SOURCE_DIR}/scripts/with-display $<TARGET_FILE:talvor_display_tests>
         --gtest_filter=TimerHotKeyDisplay.*)
# The tests that press keys wait on timings a loaded machine stretches: they run alone.
set_tests_properties(TimerHotKeyDisplay PROPERTIES LABELS slow TIMEOUT 300 RUN_SERIAL TRUE)
set_tests_properties(ShellDisplay PROPERTIES ENVIRONMENT "GTEST_FILTER=-GtkMenuBarWindow.*:WidgetHostDisplay.*:WidgetPlacesDisplay.*:TimerHotKeyDisplay.*:SelectionQuickAddDisplay.*:QuickAddDisplay.*:MenuBarDisplay.*:MenuKeysDisplay.*:SettingsRecordDisplay.*:SmallScreenDisplay.*:EdsCalendarStore.*:MprisPlayersDisplay.*:DistractionShieldDisplay.*:IdleWatcherDisplay.*:DoNotDisturbFocusDisplay.*:GtkWindows.TheMainWindowsScreensMoveOnTheFrameClockAndComeToRest:GtkWindows.TheFirstFrameIsTheLoadingScreensGround:GtkWindows.TheWelcomesFocusShowsOnTheFirstTab:Program.EveryWayOfADarkThemeGivesADarkWelcomeAndQuickAdd")
# The main window's motion registers an application of its own, which GLib refuses in a process
# where the menus' test registered one before: a process of its own.
add_test(NAME MainWindowMotionDisplay COMMAND ${CMAKE_SOURCE_DIR}/scripts/with-display
         $<TARGET_FILE:talvor_display_tests> --gtest_filter=GtkWindows.TheMainWindowsScreensMoveOnTheFrameClockAndComeToRest)
set_tests_properties(MainWindowMotionDisplay PROPERTIES LABELS slow TIMEOUT 120)
# The main window's first frame and its welcome's focus: an application each, so processes of
# their own too.
add_test(NAME MainWindowFirstFrameDisplay COMMAND ${CMAKE_SOURCE_DIR}/scripts/with-display
         $<TARGET_FILE:talvor_display_tests> --gtest_filter=GtkWindows.TheFirstFrameIsTheLoadingScreensGround)
set_tests_properties(MainWindowFirstFrameDisplay PROPERTIES LABELS slow TIMEOUT 120)
# The program started four times, each in a dark theme chosen another way, keys pressed: a
# process and a display of its own.
add_test(NAME DarkThemeWaysDisplay COMMAND ${CMAKE_SOURCE_DIR}/scripts/with-display
         $<TARGET_FILE:talvor_display_tests> --gtest_filter=Program.EveryWayOfADarkThemeGivesADarkWelcomeAndQuickAdd)
set_tests_properties(DarkThemeWaysDisplay PROPERTIES LABELS slow TIMEOUT 600)
add_test(NAME WelcomeFocusDisplay COMMAND ${CMAKE_SOURCE_DIR}/scripts/with-display
         $<TARGET_FILE:talvor_display_tests> --gtest_filter=GtkWindows.TheWelcomesFocusShowsOnTheFirstTab)
set_tests_properties(WelcomeFocusDisplay PROPERTIES LABELS slow TIMEOUT 120 RUN_SERIAL TRUE)
# The panel closes when another window takes the focus, which windows left by the suite's
# earlier tests may do: a display of its own.
add_test(NAME MenuBarWindowDisplay COMMAND ${CMAKE_SOURCE_DIR}/scripts/with-display $<TARGET_FILE:talvor_display_tests>
         --gtest_filter=GtkMenuBarWindow.*)
set_tests_properties(MenuBarWindowDisplay PROPERTIES LABELS slow TIMEOUT 120)
# Super+Alt+Q, idle time and the screen saver's signal: keys pressed too, so a process and a
# display of their own.
add_test(NAME SelectionQuickAddDisplay COMMAND ${CMAKE_SOURCE_DIR}/scripts/with-display
         $<TARGET_FILE:talvor_display_tests> --gtest_filter=SelectionQuickAddDisplay.*)
set_tests_properties(SelectionQuickAddDisplay PROPERTIES LABELS slow TIMEOUT 300 RUN_SERIAL TRUE)
# Quick add presses keys too, so it runs apart as well.
add_test(NAME QuickAddDisplay COMMAND ${CMAKE_SOURCE_DIR}/scripts/with-display $<TARGET_FILE:talvor_display_tests>
         --gtest_filter=QuickAddDisplay.*)
set_tests_properties(QuickAddDisplay PROPERTIES LABELS slow TIMEOUT 300 RUN_SERIAL TRUE)
# The menu-bar extra's end-to-end test presses Return in the panel: alone as well.
add_test(NAME MenuBarDisplay COMMAND ${CMAKE_SOURCE_DIR}/scripts/with-display $<TARGET_FILE:talvor_display_tests>
         --gtest_filter=MenuBarDisplay.*)
set_tests_properties(MenuBarDisplay PROPERTIES LABELS slow TIMEOUT 300 RUN_SERIAL TRUE)
# A small screen under a window manager with a top bar: a display of its own size.
add_test(NAME SmallScreenDisplay COMMAND ${CMAKE_SOURCE_DIR}/scripts/with-display $<TARGET_FILE:talvor_display_tests>
         --gtest_filter=SmallScreenDisplay.*)
set_tests_properties(SmallScreenDisplay PROPERTIES LABELS slow TIMEOUT 300 ENVIRONMENT TALVOR_DISPLAY_SIZE=1024x600)
# The share program's end-to-end test hands its link to the program.
target_compile_definitions(talvor_display_tests PRIVATE TALVOR_SHARE_PROGRAM="$<TARGET_FILE:talvor-share>")
add_dependencies(talvor_display_tests talvor-share)
# The menu bar's keys are pressed too.
add_test(NAME MenuKeysDisplay COMMAND ${CMAKE_SOURCE_DIR}/scripts/with-display $<TARGET_FILE:talvor_display_tests>
         --gtest_filter=MenuKeysDisplay.*)
set_tests_properties(MenuKeysDisplay PROPERTIES LABELS slow TIMEOUT 300 RUN_SERIAL TRUE)
# Recording a shortcut from the settings page presses keys too.
add_test(NAME SettingsRecordDisplay COMMAND ${CMAKE_SOURCE_DIR}/scripts/with-display $<TARGET_FILE:talvor_display_tests>
         --gtest_filter=SettingsRecordDisplay.*)
set_tests_properties(SettingsRecordDisplay PROPERTIES LABELS slow TIMEOUT 300 RUN_SERIAL TRUE)
# The distraction shield runs a window manager on its display, which the other tests' windows
# must not meet: a display of its own.
add_test(NAME DistractionShieldDisplay COMMAND ${CMAKE_SOURCE_DIR}/scripts/with-display
         $<TARGET_FILE:talvor_display_tests> --gtest_filter=DistractionShieldDisplay.*:-DistractionShieldDisplay.Strict*)
set_tests_properties(DistractionShieldDisplay PROPERTIES LABELS slow TIMEOUT 300)
# Strict mode's close and SIGTERM, with a stand-in of another user: a display of its own.
add_test(NAME DistractionShieldStrictDisplay COMMAND ${CMAKE_SOURCE_DIR}/scripts/with-display
         $<TARGET_FILE:talvor_display_tests> --gtest_filter=DistractionShieldDisplay.Strict*)
set_tests_properties(DistractionShieldStrictDisplay PROPERTIES LABELS slow TIMEOUT 300)
# Idle time from GNOME's idle monitor: a display without the X screen-saver extension.
add_test(NAME IdleWatcherDisplay COMMAND ${CMAKE_SOURCE_DIR}/scripts/with-display $<TARGET_FILE:talvor_display_tests>
         --gtest_filter=IdleWatcherDisplay.*)
set_tests_properties(IdleWatcherDisplay PROPERTIES LABELS slow TIMEOUT 300
                     ENVIRONMENT "TALVOR_DISPLAY_ARGS=-extension MIT-SCREEN-SAVER")
# Do Not Disturb and the Study Focus switch: the program and `gsettings` over one settings file.
add_test(NAME DoNotDisturbFocusDisplay COMMAND ${CMAKE_SOURCE_DIR}/scripts/with-display
         $<TARGET_FILE:talvor_display_tests> --gtest_filter=DoNotDisturbFocusDisplay.*)
set_tests_properties(DoNotDisturbFocusDisplay PROPERTIES LABELS slow TIMEOUT 300)
# The program's desktop files, its KRunner plugin's and the share entry's among them, as the
# desktop reads them. Hints fail too: one names a program listed in two menu sections.
add_test(NAME DesktopFilesValidate
         COMMAND sh -c "said=$(desktop-file-validate \"$@\") || { echo \"$said\"; exit 1; }; echo \"$said\"; [ -z \"$said\" ]" sh
                 ${CMAKE_SOURCE_DIR}/App/Resources/com.talvorplanner.TalvorPlanner.desktop
                 ${CMAKE_SOURCE_DIR}/App/Resources/com.talvorplanner.TalvorPlanner.krunner.desktop
                 ${CMAKE_SOURCE_DIR}/ShareExtension/Resources/talvor-share.desktop)
# The calendar mirror against a private evolution-data-server, which the private bus starts.
add_test(NAME CalendarStoreDisplay COMMAND ${CMAKE_SOURCE_DIR}/scripts/with-display $<TARGET_FILE:talvor_display_tests>
         --gtest_filter=EdsCalendarStore.*)
set_tests_properties(CalendarStoreDisplay PROPERTIES LABELS slow TIMEOUT 120)
# The music players against fake ones on the bus: a process of its own, so that the desktop
# entries it writes are the first the process reads.
add_test(NAME MprisPlayersDisplay COMMAND ${CMAKE_SOURCE_DIR}/scripts/with-display $<TARGET_FILE:talvor_display_tests>
         --gtest_filter=MprisPlayersDisplay.*)
set_tests_properties(MprisPlayersDisplay PROPERTIES LABELS slow TIMEOUT 120)
# The widgets' host draws on the desktop and its buttons are clicked: a display of its own.
target_compile_definitions(talvor_display_tests PRIVATE TALVOR_WIDGETS_PROGRAM="$<TARGET_FILE:talvor-widgets>")
add_dependencies(talvor_display_tests talvor-widgets)
add_test(NAME WidgetHostDisplay COMMAND ${CMAKE_SOURCE_DIR}/scripts/with-display $<TARGET_FILE:talvor_display_tests>
         --gtest_filter=WidgetHostDisplay.*)
set_tests_properties(WidgetHostDisplay PROPERTIES LABELS slow TIMEOUT 300 RUN_SERIAL TRUE)
# The widgets' first places on a 1440x900 screen under a top bar, without a compositor.
add_test(NAME WidgetPlacesDisplay COMMAND ${CMAKE_SOURCE_DIR}/scripts/with-display $<TARGET_FILE:talvor_display_tests>
         --gtest_filter=WidgetPlacesDisplay.*)
set_tests_properties(WidgetPlacesDisplay PROPERTIES LABELS slow TIMEOUT 300 ENVIRONMENT TALVOR_DISPLAY_SIZE=1440x900)
# libcurl and its TLS, SSH and LDAP libraries are loaded at the first transfer: linked, they would
# all be loaded before the program's `main`, on every start.
add_test(NAME ProgramLoadsCurlOnlyToTransfer
         COMMAND sh -c "objdump -p \"$0\" | grep NEEDED && ! objdump -p \"$0\" | grep -q 'NEEDED.*libcurl'"
                 $<TARGET_FILE:talvor-planner>)
# evolution-data-server's client libraries come with the calendar module, loaded after the start.
add_test(NAME ProgramLoadsCalendarLibrariesAfterStart
         COMMAND sh -c "objdump -p \"$0\" | grep NEEDED && ! objdump -p \"$0\" | grep -Eq 'NEEDED.*(libecal|libedataserver)' && objdump -p \"$1\" | grep -q 'NEEDED.*libecal'"
                 $<TARGET_FILE:talvor-planner> $<TARGET_FILE:talvor-calendar>)
