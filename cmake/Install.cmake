# How the programs install, following the desktop's conventions under any prefix, and the
# Debian package made from that layout (cpack -G DEB). Every installed file of the desktop is
# listed here, in one place: a new program, desktop file or search provider adds its line.
include(GNUInstallDirs)

set(TALVOR_APP_ID com.talvorplanner.TalvorPlanner)
set(TALVOR_BROWSER_HOST com.talvorplanner.browser_host)
set(TALVOR_APP_RESOURCES ${CMAKE_SOURCE_DIR}/App/Resources)
set(TALVOR_INSTALL_GENERATED ${CMAKE_BINARY_DIR}/install)
# The build folder's resources (App/): the marker there tells the program it runs from its
# build folder, the one place where it registers itself in the user's folders at launch.
set(TALVOR_BUILD_RESOURCES ${CMAKE_BINARY_DIR}/App/share/talvor-planner)
file(WRITE ${TALVOR_BUILD_RESOURCES}/build-folder "Resources of a build folder: never installed.\n")

# The programs.
install(TARGETS talvor-planner talvor-share talvor-widgets talvor-browser-host RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(PROGRAMS ${TALVOR_APP_RESOURCES}/talvor-shortcuts DESTINATION ${CMAKE_INSTALL_BINDIR})
# The calendar module, found through the program's own path: lib/talvor-planner beside bin.
install(TARGETS talvor-calendar LIBRARY DESTINATION lib/talvor-planner)

# Their resources, found through the program's own path: share/talvor-planner beside bin. The
# desktop file and the icon are there too, as the templates a program run from its build folder
# copies into the user's folders.
install(FILES ${TALVOR_BUILD_RESOURCES}/app-properties.json
              ${TALVOR_APP_RESOURCES}/bridge.js ${TALVOR_APP_RESOURCES}/bridge-relay.js
              ${TALVOR_APP_RESOURCES}/${TALVOR_APP_ID}.desktop ${TALVOR_APP_RESOURCES}/${TALVOR_APP_ID}.svg
              ${CMAKE_SOURCE_DIR}/ShareExtension/Resources/talvor-share.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/talvor-planner)
file(GLOB TALVOR_STYLE_SHEETS CONFIGURE_DEPENDS ${TALVOR_APP_RESOURCES}/*.css)
install(FILES ${TALVOR_STYLE_SHEETS} DESTINATION ${CMAKE_INSTALL_DATADIR}/talvor-planner)
# The logo's renderings the build made from its SVG (App/CMakeLists.txt), which the program draws.
install(FILES ${TALVOR_LOGO_FILES} DESTINATION ${CMAKE_INSTALL_DATADIR}/talvor-planner)
file(GLOB TALVOR_SYMBOLIC_ICONS CONFIGURE_DEPENDS ${TALVOR_APP_RESOURCES}/icons/*-symbolic.svg)
install(FILES ${TALVOR_SYMBOLIC_ICONS} DESTINATION ${CMAKE_INSTALL_DATADIR}/talvor-planner/icons)

# The desktop files and the D-Bus service file, made at install time for the prefix given then.
# Each entry is "<kind>|<installed file>|<template>|<program>".
set(TALVOR_LAUNCHERS
    "desktop|${TALVOR_APP_ID}.desktop|${TALVOR_APP_RESOURCES}/${TALVOR_APP_ID}.desktop|talvor-planner"
    # The share takes PDFs and images only to hand them to quick add: it must never become what
    # opens them. Where the student chose no default, GLib's desktops (and xdg-mime) take the first
    # program of the folder's cache that claims the type, in the order of the desktop files' names,
    # and KDE's the highest InitialPreference (the template's 0 is below the 1 of a program that
    # sets none): installed
    # under a name that sorts after the programs beside it, the share stays in "Open with" and is
    # the default only of a type no other installed program claims.
    "desktop|zz-talvor-share.desktop|${CMAKE_SOURCE_DIR}/ShareExtension/Resources/talvor-share.desktop|talvor-share"
    # D-Bus activation: org.freedesktop.Application calls and talvorplanner: links start the program.
    "service|${TALVOR_APP_ID}.service|${TALVOR_APP_RESOURCES}/${TALVOR_APP_ID}.service.in|talvor-planner"
    # The browsers' native-messaging hosts: each names talvor-browser-host and lets only the
    # program's extension start it. Chromium reads /etc/chromium, Firefox /usr/lib/mozilla.
    "chromium-host|${TALVOR_BROWSER_HOST}.json|${CMAKE_SOURCE_DIR}/BrowserExtension/Hosts/chromium.json.in|talvor-browser-host"
    "firefox-host|${TALVOR_BROWSER_HOST}.json|${CMAKE_SOURCE_DIR}/BrowserExtension/Hosts/firefox.json.in|talvor-browser-host")
install(CODE "set(TALVOR_LAUNCHERS \"${TALVOR_LAUNCHERS}\")
set(TALVOR_BINDIR \"${CMAKE_INSTALL_BINDIR}\")
set(TALVOR_DATADIR \"${CMAKE_INSTALL_DATADIR}\")
set(TALVOR_GENERATED \"${TALVOR_INSTALL_GENERATED}\")
include(\"${CMAKE_SOURCE_DIR}/cmake/InstallLaunchers.cmake\")")

# The browsers' extension, beside the resources, and where Debian's browsers find it: Chromium
# loads every folder under share/chromium/extensions (its /etc/chromium.d/extensions), Firefox
# the system's extensions of share/mozilla/extensions, each folder named by the extension's id.
# Chromium's is its own copy, as the build lays it out (BrowserExtension/CMakeLists.txt).
file(GLOB TALVOR_EXTENSION_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/BrowserExtension/Extension/*)
install(FILES ${TALVOR_EXTENSION_FILES} DESTINATION ${CMAKE_INSTALL_DATADIR}/talvor-planner/browser-extension)
install(DIRECTORY ${TALVOR_CHROMIUM_EXTENSION_DIR}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/talvor-planner/chromium-extension)
install(CODE "set(data \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}\")
file(MAKE_DIRECTORY \"\${data}/chromium/extensions\" \"\${data}/mozilla/extensions/{ec8030f7-c20a-464f-9b0e-13a3a9e97384}\")
file(CREATE_LINK ../../talvor-planner/chromium-extension \"\${data}/chromium/extensions/talvor-planner\" SYMBOLIC)
file(CREATE_LINK ../../../talvor-planner/browser-extension
     \"\${data}/mozilla/extensions/{ec8030f7-c20a-464f-9b0e-13a3a9e97384}/browser-extension@talvorplanner.com\" SYMBOLIC)")

# The icons, where the icon theme looks: the program's in scalable, the symbolic ones beside.
install(FILES ${TALVOR_APP_RESOURCES}/${TALVOR_APP_ID}.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${TALVOR_APP_RESOURCES}/${TALVOR_APP_ID}-symbolic.svg ${TALVOR_SYMBOLIC_ICONS}
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/symbolic/apps)

# The desktop's search: GNOME Shell's provider and KRunner's plugin, reaching the program over its bus name.
install(FILES ${TALVOR_APP_RESOURCES}/${TALVOR_APP_ID}.search-provider.ini DESTINATION ${CMAKE_INSTALL_DATADIR}/gnome-shell/search-providers)
install(FILES ${TALVOR_APP_RESOURCES}/${TALVOR_APP_ID}.krunner.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/krunner/dbusplugins)

# The software centres' description.
configure_file(${TALVOR_APP_RESOURCES}/${TALVOR_APP_ID}.metainfo.xml.in
               ${TALVOR_INSTALL_GENERATED}/${TALVOR_APP_ID}.metainfo.xml @ONLY)
install(FILES ${TALVOR_INSTALL_GENERATED}/${TALVOR_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The Debian package: cpack -G DEB in a Release build folder once its programs are built. Installing
# builds nothing: in a folder that also builds the tests, that would build them all.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
set(CPACK_PACKAGE_NAME talvor-planner)
set(CPACK_PACKAGE_VENDOR "Talvor Planner")
set(CPACK_PACKAGE_CONTACT "Talvor Planner <support@talvor.app>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Student planner: assignments, study plan and timer")
set(CPACK_PACKAGE_DESCRIPTION
    "Talvor Planner keeps a student's classes, assignments and study sessions, with a study timer, reminders, quick add and a top-bar panel.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION education)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# What dpkg-shlibdeps cannot see, as it does not look past the libraries the programs link:
# - the libraries they open by name at run time: libcurl at the first transfer (sign-in, sync),
#   the desktop's at their feature's first use (Platform/Linux/LibraryOnUse.h), each declared as
#   the library's own package declares it in its shlibs file;
# - the programs the installed desktop file runs: gapplication for its intents' actions.
set(TALVOR_OPENED_LIBRARIES libcurl.so.4 libwnck-3.so.0 libayatana-appindicator3.so.1 libdbusmenu-glib.so.4
                             libkeybinder-3.0.so.0 libXss.so.1 libXRes.so.1)
set(TALVOR_RUN_TIME_DEPENDS libglib2.0-bin)
file(GLOB TALVOR_SHLIBS_FILES /var/lib/dpkg/info/*.shlibs)
foreach(soname ${TALVOR_OPENED_LIBRARIES})
  # libcurl.so.4 is "libcurl 4 <dependency>" there.
  string(REGEX REPLACE "^(.+)\\.so\\.([0-9.]+)$" "\\1 \\2 " key ${soname})
  string(LENGTH "${key}" key_length)
  set(dependency "")
  foreach(shlibs ${TALVOR_SHLIBS_FILES})
    file(STRINGS ${shlibs} lines)
    foreach(line IN LISTS lines)
      string(FIND "${line}" "${key}" at)
      if(at EQUAL 0)
        string(SUBSTRING "${line}" ${key_length} -1 dependency)
        break()
      endif()
    endforeach()
    if(dependency)
      break()
    endif()
  endforeach()
  if(dependency)
    list(APPEND TALVOR_RUN_TIME_DEPENDS "${dependency}")
  elseif(TALVOR_SHLIBS_FILES)
    message(WARNING "no installed package declares ${soname}: the Debian package will not depend on it")
  endif()
endforeach()
list(JOIN TALVOR_RUN_TIME_DEPENDS ", " CPACK_DEBIAN_PACKAGE_DEPENDS)
# A file under /etc is the administrator's once installed: dpkg keeps their changes on upgrade.
file(WRITE ${TALVOR_INSTALL_GENERATED}/conffiles "/etc/chromium/native-messaging-hosts/${TALVOR_BROWSER_HOST}.json\n")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${TALVOR_INSTALL_GENERATED}/conffiles)
# The calendar mirror writes to the desktop's calendars through this service where it runs.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS evolution-data-server)
include(CPack)
