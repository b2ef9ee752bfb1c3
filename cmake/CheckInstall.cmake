# Run by the test "install": installs the build BUILD_DIR twice, as an update would, into a
# prefix of its own under WORK_DIR (with a space in its path, which the desktop entry must
# quote), checks what was put there, then runs the installed uninstaller and checks that
# it left only the folder bin, which was there before, empty.
set(prefix "${WORK_DIR}/a prefix")
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${prefix}/bin")
foreach(time first second)
    execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix} --strip
        OUTPUT_QUIET RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "cmake --install failed the ${time} time")
    endif()
endforeach()

foreach(file bin/ostrel share/applications/ostrel.desktop
        share/icons/hicolor/scalable/apps/ostrel.svg
        share/ostrel/jj share/ostrel/jj-config.toml share/ostrel/jj-LICENSE
        share/ostrel/jj-NOTICE share/ostrel/update-feed share/ostrel/uninstall)
    if(NOT EXISTS "${prefix}/${file}")
        message(SEND_ERROR "${file} was not installed")
    endif()
endforeach()

execute_process(COMMAND ${READELF} --section-headers ${prefix}/bin/ostrel
    OUTPUT_VARIABLE sections RESULT_VARIABLE result)
if(NOT result EQUAL 0 OR sections MATCHES "\\.debug_")
    message(SEND_ERROR "bin/ostrel was installed with debug information")
endif()

# The program runs the jj in share/ostrel beside its bin folder.
execute_process(COMMAND ${prefix}/bin/../share/ostrel/jj --version
    OUTPUT_VARIABLE version RESULT_VARIABLE result)
if(NOT result EQUAL 0 OR NOT version MATCHES "^jj ")
    message(SEND_ERROR "the installed jj does not run: ${version}")
endif()

set(entry "${prefix}/share/applications/ostrel.desktop")
execute_process(COMMAND ${DESKTOP_FILE_VALIDATE} ${entry}
    OUTPUT_VARIABLE complaints ERROR_VARIABLE complaints RESULT_VARIABLE result)
if(NOT result EQUAL 0 OR complaints)
    message(SEND_ERROR "desktop-file-validate refuses the installed entry: ${complaints}")
endif()
file(STRINGS ${entry} exec REGEX "^Exec=")
if(NOT exec STREQUAL "Exec=\"${prefix}/bin/ostrel\"")
    message(SEND_ERROR "the installed entry does not start the installed program: ${exec}")
endif()

execute_process(COMMAND ${prefix}/share/ostrel/uninstall OUTPUT_QUIET RESULT_VARIABLE result)
file(GLOB_RECURSE left LIST_DIRECTORIES true "${prefix}/*")
if(NOT result EQUAL 0 OR NOT left STREQUAL "${prefix}/bin")
    message(FATAL_ERROR "the uninstaller left: ${left}")
endif()
file(REMOVE_RECURSE "${WORK_DIR}")
