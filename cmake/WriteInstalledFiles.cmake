# Run at install time, after every other install rule: writes OSTREL_INSTALLED_FILES, the
# list that the installed uninstaller reads: the prefix on the first line, then every file
# this install put there, each by its full path.
get_filename_component(_prefix "${CMAKE_INSTALL_PREFIX}" ABSOLUTE)
if(NOT IS_ABSOLUTE "${OSTREL_INSTALLED_FILES}")
    set(OSTREL_INSTALLED_FILES "${_prefix}/${OSTREL_INSTALLED_FILES}")
endif()
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${OSTREL_INSTALLED_FILES}")
list(REMOVE_DUPLICATES CMAKE_INSTALL_MANIFEST_FILES)
string(JOIN "\n" _list "${_prefix}" ${CMAKE_INSTALL_MANIFEST_FILES})
message(STATUS "Installing: $ENV{DESTDIR}${OSTREL_INSTALLED_FILES}")
file(WRITE "$ENV{DESTDIR}${OSTREL_INSTALLED_FILES}" "${_list}\n")
file(CHMOD "$ENV{DESTDIR}${OSTREL_INSTALLED_FILES}"
     PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
