# Run at install time (cmake --install, cpack): the desktop files and the D-Bus service file
# name the installed programs by their full path under the prefix given then, so that a prefix
# outside PATH works too. Set by the caller: TALVOR_LAUNCHERS (entries "<kind>|<file>|<template>|
# <program>", kind "desktop" or "service"), TALVOR_BINDIR, TALVOR_DATADIR, TALVOR_GENERATED.
foreach(entry ${TALVOR_LAUNCHERS})
  string(REPLACE "|" ";" entry "${entry}")
  list(GET entry 0 kind)
  list(GET entry 1 name)
  list(GET entry 2 template)
  list(GET entry 3 program)
  set(path "${CMAKE_INSTALL_PREFIX}/${TALVOR_BINDIR}/${program}")
  if(path MATCHES "[\"`$\\\\]")
    message(FATAL_ERROR "the install prefix cannot hold a quote, a backquote, a dollar or a backslash: ${path}")
  endif()
  # Both formats read a path with a space when it is in double quotes.
  if(path MATCHES " ")
    set(path "\"${path}\"")
  endif()
  file(READ "${template}" content)
  if(kind STREQUAL "desktop")
    # Every Exec line, the actions' too, names the program by its bare name in the template.
    string(REGEX REPLACE "(^|\n)Exec=${program}" "\\1Exec=${path}" content "${content}")
    set(destination "${CMAKE_INSTALL_PREFIX}/${TALVOR_DATADIR}/applications")
  else()
    string(REPLACE "@PROGRAM@" "${path}" content "${content}")
    set(destination "${CMAKE_INSTALL_PREFIX}/${TALVOR_DATADIR}/dbus-1/services")
  endif()
  file(WRITE "${TALVOR_GENERATED}/${name}" "${content}")
  file(INSTALL "${TALVOR_GENERATED}/${name}" DESTINATION "${destination}")
endforeach()
