# Install-time script: strips installed binaries and keeps their debug information in separate
# files that the binaries name through a debug link (`objcopy --add-gnu-debuglink`), so that
# users get small binaries and crashes stay debuggable.
#
# Expects GRUNDVIK_INSTALLED_ROOT (where the files were installed), GRUNDVIK_DEBUG_INFO_DIR
# (where the debug files go, mirroring the installed paths), GRUNDVIK_SHARED_OBJECTS and
# GRUNDVIK_EXECUTABLES (paths relative to the installed root), and GRUNDVIK_OBJCOPY (the
# target's objcopy: a cross build's own; the machine's if empty).
if(NOT GRUNDVIK_OBJCOPY)
    find_program(GRUNDVIK_OBJCOPY NAMES objcopy REQUIRED)
endif()

function(grundvik_split_debug_info relative strip_option)
    set(binary "${GRUNDVIK_INSTALLED_ROOT}/${relative}")
    get_filename_component(name "${binary}" NAME)
    get_filename_component(folder "${relative}" DIRECTORY)
    set(debug_file "${GRUNDVIK_DEBUG_INFO_DIR}/${folder}/${name}.debug")

    if(NOT EXISTS "${binary}")
        message(FATAL_ERROR "Nothing installed at ${binary}")
    endif()

    file(MAKE_DIRECTORY "${GRUNDVIK_DEBUG_INFO_DIR}/${folder}")
    execute_process(COMMAND "${GRUNDVIK_OBJCOPY}" --only-keep-debug --compress-debug-sections=zlib "${binary}" "${debug_file}"
                    COMMAND_ERROR_IS_FATAL ANY)
    file(CHMOD "${debug_file}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
    # The link records the debug file's name and checksum; gdb looks for it beside the binary
    # and under /usr/lib/debug followed by the binary's folder.
    execute_process(COMMAND "${GRUNDVIK_OBJCOPY}" ${strip_option} --remove-section=.comment
                            "--add-gnu-debuglink=${debug_file}" "${binary}"
                    COMMAND_ERROR_IS_FATAL ANY)
    message(STATUS "Stripped: ${binary} (debug information in ${debug_file})")
endfunction()

foreach(relative IN LISTS GRUNDVIK_SHARED_OBJECTS)
    grundvik_split_debug_info("${relative}" --strip-unneeded)
endforeach()

foreach(relative IN LISTS GRUNDVIK_EXECUTABLES)
    grundvik_split_debug_info("${relative}" --strip-all)
endforeach()
