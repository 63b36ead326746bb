# Reproducible builds: the same commit gives the same binaries, debug information and packages
# byte for byte, whichever folder it is checked out in, whenever it is built, and whether the
# compiler cache takes part or not.
#
# The compiler writes paths into the debug information (every source file's name and the
# folder it was compiled in) and into __FILE__; the GNU build ID and the debug link's checksum
# are computed over all of it, so a different checkout path changes every binary. Here every
# path under the checkout is written relative to the build folder, exactly as the compiler
# cache already passes it (it rewrites the command line relative to the build folder, see
# Ccache.cmake), so a build through the cache and one without it give the same bytes:
#
#   <build folder>            .
#   <build folder>/file       file
#   <checkout>/file           ../file  (the way from the build folder to the checkout)
#   <framework>/file          JUCE/file (only a framework tree outside the checkout)
#
# GCC uses the last of several matching maps, so the most specific comes last. Builds compare
# equal when their build folders lie at the same place relative to their checkouts
# (scripts/build.sh uses <checkout>/build).
#
# The framework also stamps the day and time it was compiled into every program (__DATE__ and
# __TIME__ in juce_core_CompilationTime.cpp, for Time::getCompilationDate): that file is given
# the date of the release in the Debian changelog instead.
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang" OR MSVC)
    return()
endif()

set(grundvik_prefix_maps)

get_filename_component(grundvik_juce_tree "${GRUNDVIK_JUCE_DIR}" ABSOLUTE)
file(RELATIVE_PATH grundvik_juce_from_checkout "${CMAKE_SOURCE_DIR}" "${grundvik_juce_tree}")
if(grundvik_juce_from_checkout MATCHES "^\\.\\./" OR IS_ABSOLUTE "${grundvik_juce_from_checkout}")
    list(APPEND grundvik_prefix_maps "-ffile-prefix-map=${grundvik_juce_tree}=JUCE")
endif()

file(RELATIVE_PATH grundvik_checkout_from_build "${CMAKE_BINARY_DIR}" "${CMAKE_SOURCE_DIR}")
string(REGEX REPLACE "/$" "" grundvik_checkout_from_build "${grundvik_checkout_from_build}")
if(NOT grundvik_checkout_from_build STREQUAL "")
    list(APPEND grundvik_prefix_maps "-ffile-prefix-map=${CMAKE_SOURCE_DIR}=${grundvik_checkout_from_build}")
endif()

list(APPEND grundvik_prefix_maps
    "-ffile-prefix-map=${CMAKE_BINARY_DIR}=."
    "-ffile-prefix-map=${CMAKE_BINARY_DIR}/=")

add_compile_options(${grundvik_prefix_maps})

# The release date: the trailer line of the changelog's newest entry,
# " -- Name <address>  Sun, 13 Dec 2026 12:00:00 +0000".
file(STRINGS "${CMAKE_SOURCE_DIR}/packaging/linux/changelog" grundvik_changelog_trailers REGEX "^ -- ")
list(GET grundvik_changelog_trailers 0 grundvik_release_trailer)
if(NOT grundvik_release_trailer MATCHES ", ([0-9]+) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) ([0-9][0-9]:[0-9][0-9]:[0-9][0-9]) ")
    message(FATAL_ERROR "No date in the changelog's newest entry: ${grundvik_release_trailer}")
endif()
# __DATE__ pads a one-digit day with a space: "Dec  3 2026".
string(LENGTH "${CMAKE_MATCH_1}" grundvik_day_digits)
if(grundvik_day_digits EQUAL 1)
    set(grundvik_release_day " ${CMAKE_MATCH_1}")
else()
    set(grundvik_release_day "${CMAKE_MATCH_1}")
endif()
set(GRUNDVIK_RELEASE_DATE "${CMAKE_MATCH_2} ${grundvik_release_day} ${CMAKE_MATCH_3}")
set(GRUNDVIK_RELEASE_TIME "${CMAKE_MATCH_4}")

set_source_files_properties("${GRUNDVIK_JUCE_DIR}/modules/juce_core/juce_core_CompilationTime.cpp"
    DIRECTORY "${CMAKE_SOURCE_DIR}"
    PROPERTIES
        COMPILE_DEFINITIONS "__DATE__=\"${GRUNDVIK_RELEASE_DATE}\";__TIME__=\"${GRUNDVIK_RELEASE_TIME}\""
        COMPILE_OPTIONS "-Wno-builtin-macro-redefined")
set_property(DIRECTORY "${CMAKE_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
    "${CMAKE_SOURCE_DIR}/packaging/linux/changelog")
