# Compiler caching: the framework's object files are the bulk of a build and never change,
# so every build folder and every fresh clone shares them through ccache. Paths are hashed
# relative to the project root so that another checkout gets the same cache entries. The
# settings travel in a small launcher script because the framework's helper build forwards
# the launcher as a single path.
find_program(GRUNDVIK_CCACHE ccache)
if(GRUNDVIK_CCACHE)
    set(launcher "${CMAKE_BINARY_DIR}/ccache-launcher")
    file(WRITE "${launcher}"
        "#!/bin/sh\n"
        "export CCACHE_BASEDIR='${CMAKE_SOURCE_DIR}'\n"
        "export CCACHE_NOHASHDIR=1\n"
        "export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime\n"
        "exec '${GRUNDVIK_CCACHE}' \"$@\"\n")
    file(CHMOD "${launcher}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
    set(CMAKE_C_COMPILER_LAUNCHER "${launcher}")
    set(CMAKE_CXX_COMPILER_LAUNCHER "${launcher}")
endif()
