# Running what a cross build made. ctest and the build run a cross-compiled program through
# CMAKE_CROSSCOMPILING_EMULATOR by themselves (the arm64 toolchain file sets qemu-aarch64),
# but a test that starts one of the built programs as a child process, or a script that runs
# it, would hand the processor a foreign binary. grundvik_runnable_program() gives such tests
# a path they can run as they are: the program itself, or in a cross build a small script
# that runs it under the emulator.
#
#   grundvik_runnable_program(<target> <variable>)
function(grundvik_runnable_program target variable)
    if(NOT CMAKE_CROSSCOMPILING OR NOT CMAKE_CROSSCOMPILING_EMULATOR)
        set(${variable} "$<TARGET_FILE:${target}>" PARENT_SCOPE)
        return()
    endif()

    set(emulator "")
    foreach(word IN LISTS CMAKE_CROSSCOMPILING_EMULATOR)
        string(APPEND emulator "'${word}' ")
    endforeach()

    set(script "${CMAKE_BINARY_DIR}/emulated/${target}")
    get_property(written GLOBAL PROPERTY GRUNDVIK_EMULATED_PROGRAMS)
    if(NOT target IN_LIST written)
        file(GENERATE OUTPUT "${script}"
            CONTENT "#!/bin/sh\nexec ${emulator}'$<TARGET_FILE:${target}>' \"$@\"\n"
            FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
        set_property(GLOBAL APPEND PROPERTY GRUNDVIK_EMULATED_PROGRAMS ${target})
    endif()
    set(${variable} "${script}" PARENT_SCOPE)
endfunction()
