# Shell tests that take more than about five seconds under the sanitizers (label `slow`).
set(TALVOR_SLOW_SHELL_TESTS "QuickAddForm.FileBytes*")

# The desktop shell's tests. talvor_shell_tests runs headless on the virtual loop (and GLib's,
# which needs no display): it is part of the quick loop.
file(GLOB_RECURSE SHELL_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/Platform/*.cpp
     ${CMAKE_CURRENT_SOURCE_DIR}/App/*.cpp)
list(FILTER SHELL_TEST_SOURCES EXCLUDE REGEX "DisplayTests\\.cpp$|/tests/Platform/Linux/")
add_executable(talvor_shell_tests ${SHELL_TEST_SOURCES} $<TARGET_OBJECTS:talvor_child_process>
               $<TARGET_OBJECTS:talvor_fault_proxy> $<TARGET_OBJECTS:talvor_test_paths>)
# The browsers' host answers from the program's own answers in the extension's tests.
target_link_libraries(talvor_shell_tests PRIVATE TalvorPlannerApp TalvorBrowserHost GTest::gtest GTest::gtest_main GTest::gmock)
add_dependencies(talvor_shell_tests test_locales)
gtest_discover_tests(talvor_shell_tests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                     TEST_FILTER "-${TALVOR_SLOW_SHELL_TESTS}")
gtest_discover_tests(talvor_shell_tests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                     TEST_FILTER "${TALVOR_SLOW_SHELL_TESTS}" PROPERTIES LABELS slow
                     TEST_LIST talvor_slow_shell_tests)

# talvor_linux_tests: the Linux adapters that need no display (GLib's loop, the session bus's
# services, key names, the application catalogue), headless and part of the quick loop.
file(GLOB LINUX_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/Platform/Linux/*Tests.cpp)
list(FILTER LINUX_TEST_SOURCES EXCLUDE REGEX "DisplayTests\\.cpp$")
add_executable(talvor_linux_tests ${LINUX_TEST_SOURCES} $<TARGET_OBJECTS:talvor_child_process>
               $<TARGET_OBJECTS:talvor_test_paths>)
target_link_libraries(talvor_linux_tests PRIVATE PlatformLinux EdsCalendarStore ${TALVOR_DESKTOP_LIBRARIES} GTest::gtest
                      GTest::gtest_main)
# The calendar module is loaded into it as into the program, which gives the module the core.
set_target_properties(talvor_linux_tests PROPERTIES ENABLE_EXPORTS ON)
add_dependencies(talvor_linux_tests talvor-calendar talvor-browser-host)
gtest_discover_tests(talvor_linux_tests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60)

# talvor_display_tests starts real windows, a real web view and the program itself on a
# virtual display with a private session bus (scripts/with-display), as one slow test.
file(GLOB_RECURSE DISPLAY_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*DisplayTests.cpp)
add_executable(talvor_display_tests ${DISPLAY_TEST_SOURCES} $<TARGET_OBJECTS:talvor_child_process>
               ${CMAKE_CURRENT_SOURCE_DIR}/support/desktop/Screenshot.cpp ${CMAKE_CURRENT_SOURCE_DIR}/support/program/WebFixtureServer.cpp
               ${CMAKE_CURRENT_SOURCE_DIR}/support/desktop/ThemeErrors.cpp
               $<TARGET_OBJECTS:talvor_fault_proxy> $<TARGET_OBJECTS:talvor_test_paths>)
target_link_libraries(talvor_display_tests PRIVATE TalvorPlannerApp PlatformLinux EdsCalendarStore
                      ${TALVOR_DESKTOP_LIBRARIES} GTest::gtest GTest::gtest_main)
# The display suites that run apart from ShellDisplay, each a ctest entry of its own, one row each:
#   entry | GoogleTest filter | time-out (s) | serial (alone on the machine) or parallel | environment
# ShellDisplay runs every other test: its exclusion filter is made from these rows, and
# DisplaySuitesRunOnce checks that each test of the program falls to exactly one entry.
set(TALVOR_ISOLATED_DISPLAY_SUITES
  # The hot key's end-to-end test presses keys, after which GTK in that process dates its later
  # focus requests by the key's time, older than other programs' windows: a process and a
  # display of its own. The tests that press keys wait on timings a loaded machine stretches:
  # they run alone.
  "TimerHotKeyDisplay|TimerHotKeyDisplay.*|600|serial|"
  # The keyboard's map loaded anew while keys are pressed, which every program on the display
  # sees, and the keyboard held meanwhile: alone.
  "HotKeysMapChangeDisplay|LinuxHotKeysDisplay.*|600|serial|"
  # The program's timer key pressed while its site cannot be reached: a key pressed.
  "TimerHotKeyOfflineDisplay|TimerHotKeyOfflineDisplay.*|600|serial|"
  # The main window's motion registers an application of its own, which GLib refuses in a
  # process where the menus' test registered one before.
  "MainWindowMotionDisplay|GtkWindows.TheMainWindowsScreensMoveOnTheFrameClockAndComeToRest|600|parallel|"
  # The main window's first frame, the work that waits for it and its welcome's focus: an
  # application each, so processes of their own too; the welcome's Tab is a key pressed.
  "MainWindowFirstFrameDisplay|GtkWindows.TheFirstFrameIsTheLoadingScreensGround|600|parallel|"
  "MainWindowAfterFrameDisplay|GtkWindows.WorkAfterTheFirstFrameRunsOnceTheFrameIsDrawn|600|parallel|"
  "WelcomeFocusDisplay|GtkWindows.TheWelcomesFocusShowsOnTheFirstTab|600|serial|"
  # The program started four times, each in a dark theme chosen another way, with a panel host
  # of its own: a process and a display of its own.
  "DarkThemeWaysDisplay|Program.EveryWayOfADarkThemeGivesADarkWelcomeAndQuickAdd|1500|parallel|"
  # The panel closes when another window takes the focus, which windows left by the suite's
  # earlier tests may do.
  "MenuBarWindowDisplay|GtkMenuBarWindow.*|600|parallel|"
  # Super+Alt+Q, idle time and the screen saver's signal: keys pressed.
  "SelectionQuickAddDisplay|SelectionQuickAddDisplay.*:-SelectionQuickAddDisplay.TheProgramPauses*|600|serial|"
  # A minute away from a display of its own, its input the pointer's: no key is pressed, and the
  # minute need not keep the machine idle.
  "AwayPauseDisplay|SelectionQuickAddDisplay.TheProgramPauses*|600|parallel|"
  # Quick add presses keys.
  "QuickAddDisplay|QuickAddDisplay.*|600|serial|"
  # The menu-bar extra's end-to-end tests press Return and Escape in the panel and click and
  # scroll in it.
  "MenuBarDisplay|MenuBarDisplay.*|600|serial|"
  # A small screen under a window manager with a top bar: a display of its own size.
  "SmallScreenDisplay|SmallScreenDisplay.*|600|parallel|TALVOR_DISPLAY_SIZE=1024x600"
  # The menu bar's keys are pressed.
  "MenuKeysDisplay|MenuKeysDisplay.*|600|serial|"
  # Recording a hot key from the settings page presses keys.
  "SettingsRecordDisplay|SettingsRecordDisplay.*|600|serial|"
  # The distraction shield runs a window manager on its display, which the other tests'
  # windows must not meet.
  "DistractionShieldDisplay|DistractionShieldDisplay.*:-DistractionShieldDisplay.Strict*|600|parallel|"
  # The browsers' extension in Chromium and Firefox ESR beside the program: openbox, and keys
  # pressed.
  "BrowserExtensionDisplay|BrowserExtensionDisplay.*|600|serial|"
  # Strict mode's requests to quit, to stand-ins that quit, refuse and ask to save.
  "DistractionShieldStrictDisplay|DistractionShieldDisplay.Strict*|600|parallel|"
  # Windows whose process cannot be told: a display without the X server's record of its clients.
  "DistractionShieldUntoldDisplay|DistractionShieldUntoldDisplay.*|600|parallel|TALVOR_DISPLAY_ARGS=-extension X-Resource"
  # Idle time from GNOME's idle monitor: a display without the X screen-saver extension.
  "IdleWatcherDisplay|IdleWatcherDisplay.*|600|parallel|TALVOR_DISPLAY_ARGS=-extension MIT-SCREEN-SAVER"
  # Do Not Disturb and the Study Focus switch: the program and `gsettings` over one settings file.
  "DoNotDisturbFocusDisplay|DoNotDisturbFocusDisplay.*|600|parallel|"
  # The calendar mirror against a private evolution-data-server, which the private bus starts.
  "CalendarStoreDisplay|EdsCalendarStore.*|600|parallel|"
  # The music players against fake ones on the bus: a process of its own, so that the desktop
  # entries it writes are the first the process reads.
  "MprisPlayersDisplay|MprisPlayersDisplay.*|600|parallel|"
  # The widgets' host draws on the desktop and its buttons are clicked.
  "WidgetHostDisplay|WidgetHostDisplay.*|600|serial|"
  # The widget gallery's menus: keys pressed in the menu bar, under openbox.
  "WidgetGalleryDisplay|WidgetGalleryDisplay.*|600|serial|"
  # A Wayland session: weston on its X11 backend, with XWayland, on a screen of its own size.
  "WaylandSessionDisplay|WaylandSessionDisplay.*|600|parallel|TALVOR_DISPLAY_SIZE=1366x768"
  # The hot keys there, from a stand-in for the desktop's GlobalShortcuts portal on the display's bus.
  "WaylandHotKeysDisplay|WaylandHotKeysDisplay.*|600|parallel|TALVOR_DISPLAY_SIZE=1366x768"
  # The main window on weston's laptop-sized screens, each a window of the display's own size.
  "WaylandScreenFitDisplay|WaylandScreenFitDisplay.*|600|parallel|"
  # GNOME's window manager as the Wayland session, nested: its screen fills a display of its own.
  "GnomeSessionDisplay|GnomeSessionDisplay.*|600|parallel|TALVOR_DISPLAY_SIZE=1920x1080"
  # The widgets' first places on a 1440x900 screen under a top bar, without a compositor.
  "WidgetPlacesDisplay|WidgetPlacesDisplay.*|600|parallel|TALVOR_DISPLAY_SIZE=1440x900"
  # The program in a German session, with its top bar's item: a watcher on a bus of its own.
  "DecimalCommaDisplay|DecimalCommaDisplay.*|600|parallel|")
set(TALVOR_ISOLATED_DISPLAY_FILTERS "")
foreach(row IN LISTS TALVOR_ISOLATED_DISPLAY_SUITES)
  string(REPLACE "|" ";" fields "${row}")
  list(LENGTH fields count)
  if(NOT count EQUAL 5)
    message(FATAL_ERROR "an isolated display suite's row has ${count} fields, not 5: ${row}")
  endif()
  list(GET fields 0 entry)
  list(GET fields 1 filter)
  list(GET fields 2 timeout)
  list(GET fields 3 serial)
  list(GET fields 4 environment)
  add_test(NAME ${entry} COMMAND ${CMAKE_SOURCE_DIR}/scripts/with-display $<TARGET_FILE:talvor_display_tests>
           --gtest_filter=${filter})
  set_tests_properties(${entry} PROPERTIES LABELS slow TIMEOUT ${timeout})
  # Display entries before the short suites (TALVOR_DISPLAY_COSTS for the longest).
  set_tests_properties(${entry} PROPERTIES COST 10)
  if(serial STREQUAL "serial")
    set_tests_properties(${entry} PROPERTIES RUN_SERIAL TRUE)
  elseif(NOT serial STREQUAL "parallel")
    message(FATAL_ERROR "${entry}: \"${serial}\" is neither serial nor parallel")
  endif()
  if(NOT environment STREQUAL "")
    set_tests_properties(${entry} PROPERTIES ENVIRONMENT "${environment}")
  endif()
  # What the entry runs, without what it leaves to another entry.
  string(REGEX REPLACE ":-.*$" "" runs "${filter}")
  list(APPEND TALVOR_ISOLATED_DISPLAY_FILTERS "${runs}")
endforeach()
list(JOIN TALVOR_ISOLATED_DISPLAY_FILTERS ":" isolated)
# ShellDisplay's tests mostly wait on other processes, and in one process they were the run's
# longest entry by far: GoogleTest's sharding deals them out to entries that run side by side,
# ShellDisplay/1 to ShellDisplay/N, each on a display and bus of its own. The shards of one
# filter hold each of its tests exactly once.
set(TALVOR_SHELL_DISPLAY_SHARDS 4)
math(EXPR last_shard "${TALVOR_SHELL_DISPLAY_SHARDS} - 1")
foreach(shard RANGE ${last_shard})
  math(EXPR number "${shard} + 1")
  add_test(NAME ShellDisplay/${number} COMMAND ${CMAKE_SOURCE_DIR}/scripts/with-display
           $<TARGET_FILE:talvor_display_tests>)
  # Some twenty starts of the program and as many web views in all: up to a minute each on a
  # machine loaded to 25.
  set_tests_properties(ShellDisplay/${number} PROPERTIES LABELS slow TIMEOUT 1800 ENVIRONMENT
    "GTEST_FILTER=-${isolated};GTEST_TOTAL_SHARDS=${TALVOR_SHELL_DISPLAY_SHARDS};GTEST_SHARD_INDEX=${shard}")
endforeach()
# Each display test falls to exactly one entry: the tests the entries' filters list, together,
# are the program's tests, each once.
set(display_entry_filters "-${isolated}")
foreach(row IN LISTS TALVOR_ISOLATED_DISPLAY_SUITES)
  string(REPLACE "|" ";" fields "${row}")
  list(GET fields 1 filter)
  list(APPEND display_entry_filters "${filter}")
endforeach()
add_test(NAME DisplaySuitesRunOnce
         COMMAND bash -c "program=\"$0\"; list() { \"$program\" --gtest_list_tests \"$@\" | awk '/^[^ ]/ { suite = $1 } /^  / { print suite $1 }'; }; all=$(list | sort); [ -n \"$all\" ] || exit 1; chosen=$(for filter in \"$@\"; do list --gtest_filter=\"$filter\"; done | sort); [ \"$all\" = \"$chosen\" ] || { echo \"each display test must fall to exactly one ctest entry:\"; diff <(echo \"$all\") <(echo \"$chosen\"); exit 1; }"
                 $<TARGET_FILE:talvor_display_tests> ${display_entry_filters})
# A listing for each filter, each a start of the sanitized program: slow on a busy machine.
set_tests_properties(DisplaySuitesRunOnce PROPERTIES LABELS slow TIMEOUT 600)
# Seconds on two busy cores. A fresh clone's ctest has no times from an earlier run and starts the
# tests with the highest cost first: the longest entries start early rather than last, where
# they ran alone beside an idle core.
set(TALVOR_DISPLAY_COSTS
  "DarkThemeWaysDisplay|96" "AwayPauseDisplay|70" "SelectionQuickAddDisplay|25" "CalendarStoreDisplay|34" "QuickAddDisplay|31"
  "WidgetHostDisplay|30" "IdleWatcherDisplay|28" "DistractionShieldDisplay|26" "DistractionShieldStrictDisplay|19"
  "SmallScreenDisplay|19" "DisplaySuitesRunOnce|19" "DoNotDisturbFocusDisplay|17" "MenuBarWindowDisplay|17"
  "WidgetPlacesDisplay|17")
foreach(shard RANGE 1 ${TALVOR_SHELL_DISPLAY_SHARDS})
  list(APPEND TALVOR_DISPLAY_COSTS "ShellDisplay/${shard}|80")
endforeach()
foreach(row IN LISTS TALVOR_DISPLAY_COSTS)
  string(REPLACE "|" ";" fields "${row}")
  list(GET fields 0 entry)
  list(GET fields 1 cost)
  set_tests_properties(${entry} PROPERTIES COST ${cost})
endforeach()
# The share program's end-to-end test hands its link to the program.
add_dependencies(talvor_display_tests talvor-share)
# The program's desktop files, its KRunner plugin's and the share entry's among them, as the
# desktop reads them. Hints fail too: one names a program listed in two menu sections.
add_test(NAME DesktopFilesValidate
         COMMAND sh -c "said=$(desktop-file-validate \"$@\") || { echo \"$said\"; exit 1; }; echo \"$said\"; [ -z \"$said\" ]" sh
                 ${CMAKE_SOURCE_DIR}/App/Resources/com.talvorplanner.TalvorPlanner.desktop
                 ${CMAKE_SOURCE_DIR}/App/Resources/com.talvorplanner.TalvorPlanner.krunner.desktop
                 ${CMAKE_SOURCE_DIR}/ShareExtension/Resources/talvor-share.desktop)
add_dependencies(talvor_display_tests talvor-widgets test_locales)
# libcurl and its TLS, SSH and LDAP libraries are loaded at the first transfer: linked, they would
# all be loaded before the program's `main`, on every start.
add_test(NAME ProgramLoadsCurlOnlyToTransfer
         COMMAND sh -c "objdump -p \"$0\" | grep NEEDED && ! objdump -p \"$0\" | grep -q 'NEEDED.*libcurl'"
                 $<TARGET_FILE:talvor-planner>)
# evolution-data-server's client libraries come with the calendar module, loaded after the start.
add_test(NAME ProgramLoadsCalendarLibrariesAfterStart
         COMMAND sh -c "objdump -p \"$0\" | grep NEEDED && ! objdump -p \"$0\" | grep -Eq 'NEEDED.*(libecal|libedataserver)' && objdump -p \"$1\" | grep -q 'NEEDED.*libecal'"
                 $<TARGET_FILE:talvor-planner> $<TARGET_FILE:talvor-calendar>)
