# Run at install time: installs the desktop entry OSTREL_DESKTOP_ENTRY into
# OSTREL_APPLICATIONS_DIR with an Exec line that names the installed program
# (OSTREL_BIN_DIR/ostrel) by its full path. A menu started from a session whose PATH lacks
# the prefix's bin folder (~/.local/bin right after a first install) still starts it.
get_filename_component(_prefix "${CMAKE_INSTALL_PREFIX}" ABSOLUTE)
foreach(_dir OSTREL_BIN_DIR OSTREL_APPLICATIONS_DIR)
    if(NOT IS_ABSOLUTE "${${_dir}}")
        set(${_dir} "${_prefix}/${${_dir}}")
    endif()
endforeach()
set(_program "${OSTREL_BIN_DIR}/ostrel")
if(_program MATCHES "[\n\r\t]")
    message(FATAL_ERROR "A desktop entry cannot start a program whose path holds a line break or a tab: ${_program}")
endif()

# A path with reserved characters is quoted, with ", `, $ and \ escaped inside the quotes,
# then every \ escaped once more, as for any string value of a desktop entry.
set(_exec "${_program}")
if(NOT _exec MATCHES "^[A-Za-z0-9/._+,:@=-]+$")
    string(REGEX REPLACE "([\"`$\\\\])" "\\\\\\1" _exec "${_exec}")
    string(REPLACE "\\" "\\\\" _exec "${_exec}")
    set(_exec "\"${_exec}\"")
endif()
string(REPLACE "%" "%%" _exec "${_exec}")

file(READ "${OSTREL_DESKTOP_ENTRY}" _entry)
string(REGEX MATCH "\nExec=[^\n]*" _line "${_entry}")
if(NOT _line)
    message(FATAL_ERROR "${OSTREL_DESKTOP_ENTRY} has no Exec line")
endif()
string(REPLACE "${_line}" "\nExec=${_exec}" _entry "${_entry}")

get_filename_component(_name "${OSTREL_DESKTOP_ENTRY}" NAME)
set(_installed "${OSTREL_APPLICATIONS_DIR}/${_name}")
message(STATUS "Installing: $ENV{DESTDIR}${_installed}")
file(WRITE "$ENV{DESTDIR}${_installed}" "${_entry}")
file(CHMOD "$ENV{DESTDIR}${_installed}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${_installed}")
