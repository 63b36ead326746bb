# What `cmake --install` puts where on Linux (component "grundvik"), and the Debian package
# that CPack makes of it. scripts/package.sh drives both and adds the portable tarball, whose
# install.sh, uninstall.sh and README this writes too (cmake/FormatTexts.cmake).
#
#   /usr/lib/vst3/Grundvik.vst3, /usr/lib/lv2/Grundvik.lv2   the plug-ins, where the table of
#   /usr/bin/grundvik                                          formats puts them (Standalone)
#   /usr/bin/grundvik-analyse                                  the analyser
#   /usr/share/applications, /usr/share/icons/hicolor          the desktop entry and its icons
#   /usr/share/man/man1                                         manual pages
#   /usr/share/doc/grundvik                                     copyright and changelog
#
# The installed binaries are stripped; their debug information goes to separate files under
# <build>/debug-info/usr/lib/debug, where gdb finds it by the debug link once it is unpacked
# in /.
include(cmake/FormatTexts.cmake)
grundvik_plugin_formats(linux_formats SHIPPED_ON Linux)

if(NOT CMAKE_SYSTEM_NAME STREQUAL "Linux" OR NOT TARGET grundvik-analyse)
    return()
endif()
foreach(format IN LISTS linux_formats)
    if(NOT TARGET Grundvik_${format})
        message(FATAL_ERROR "cmake/PluginFormats.cmake ships ${format} on Linux, but the build makes no "
                            "Grundvik_${format} target to package")
    endif()
endforeach()

set(packaging_sources "${CMAKE_SOURCE_DIR}/packaging")
set(packaging_output "${CMAKE_BINARY_DIR}/packaging")
set(component COMPONENT grundvik)
file(MAKE_DIRECTORY "${packaging_output}")

# Manual pages and the changelog, compressed without a time stamp so that packages are
# reproducible.
function(grundvik_gzip source destination)
    execute_process(COMMAND gzip -9nc "${source}" OUTPUT_FILE "${destination}" RESULT_VARIABLE failed)
    if(failed)
        message(FATAL_ERROR "Could not compress ${source}")
    endif()
endfunction()

set(GRUNDVIK_VERSION ${PROJECT_VERSION})
# The formats' names and folders in the manual page, the package's description and the tarball.
grundvik_format_texts()
grundvik_configure_tarball_files("${packaging_output}/tarball")
set(man_pages)
foreach(page grundvik grundvik-analyse)
    configure_file("${packaging_sources}/man/${page}.1" "${packaging_output}/${page}.1" @ONLY)
    grundvik_gzip("${packaging_output}/${page}.1" "${packaging_output}/${page}.1.gz")
    list(APPEND man_pages "${packaging_output}/${page}.1.gz")
endforeach()
grundvik_gzip("${packaging_sources}/linux/changelog" "${packaging_output}/changelog.gz")

# The machine-readable copyright file: our own licence and the third-party notices, with the
# licence texts of the statically linked system libraries taken from Debian's own copyright
# files of the very libraries that were linked.
function(grundvik_indent_licence file out_var)
    file(READ "${file}" text)
    string(REGEX REPLACE "\n+$" "" text "${text}")
    string(REGEX REPLACE "\n[ \t]*\n" "\n.\n" text "${text}")
    string(REGEX REPLACE "\n[ \t]*\n" "\n.\n" text "${text}")
    string(REPLACE "\n" "\n " text " ${text}")
    string(REGEX REPLACE "\n \\.\n" "\n .\n" text "${text}")
    set(${out_var} "${text}" PARENT_SCOPE)
endfunction()

function(grundvik_debian_licence_paragraph copyright_file licence out_var)
    file(READ "${copyright_file}" text)
    string(FIND "${text}" "\nLicense: ${licence}\n" start)
    if(start EQUAL -1)
        message(FATAL_ERROR "No \"License: ${licence}\" paragraph in ${copyright_file}")
    endif()
    math(EXPR start "${start} + 1")
    string(SUBSTRING "${text}" ${start} -1 text)
    string(FIND "${text}" "\n\n" end)
    string(SUBSTRING "${text}" 0 ${end} text)
    set(${out_var} "${text}" PARENT_SCOPE)
endfunction()

grundvik_indent_licence("${CMAKE_SOURCE_DIR}/LICENSE" AGPL_TEXT)
grundvik_indent_licence("${CMAKE_SOURCE_DIR}/resources/SourceSans3-LICENSE.md" OFL_TEXT)

set(SYSTEM_LICENSES "")
if(EXISTS /usr/share/doc/libpng16-16/copyright AND EXISTS /usr/share/doc/libjpeg62-turbo/copyright)
    grundvik_debian_licence_paragraph(/usr/share/doc/libpng16-16/copyright libpng libpng_licence)
    grundvik_debian_licence_paragraph(/usr/share/doc/libjpeg62-turbo/copyright BSD-BY-LC-NE ijg_licence)
    grundvik_debian_licence_paragraph(/usr/share/doc/libjpeg62-turbo/copyright BSD-3-clause bsd_licence)
    string(JOIN "\n\n" SYSTEM_LICENSES "${libpng_licence}" "${ijg_licence}" "${bsd_licence}")
else()
    message(WARNING "Debian's copyright files of libpng16-16 and libjpeg62-turbo are missing: "
                    "the package's copyright file will lack their licence texts")
endif()

set(GRUNDVIK_COMPANY_NAME ${GRUNDVIK_COMPANY_NAME})
configure_file("${packaging_sources}/linux/copyright.in" "${packaging_output}/copyright" @ONLY)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
    "${packaging_sources}/linux/changelog"
    "${packaging_sources}/man/grundvik.1"
    "${packaging_sources}/man/grundvik-analyse.1"
    "${CMAKE_SOURCE_DIR}/LICENSE")

# What goes where: each format to its folder in the table (a plug-in's bundle whole, the
# Standalone as a program), then the analyser. A plug-in's shared library and the programs are
# stripped below.
set(shared_objects)
set(executables)
foreach(format IN LISTS linux_formats)
    grundvik_format_get(${format} KIND kind)
    grundvik_format_get(${format} LINUX_FOLDER folder)
    grundvik_format_get(${format} LINUX_NAME name)

    if(kind STREQUAL "plugin")
        grundvik_format_get(${format} LINUX_LIBRARY library)
        string(REPLACE "@MACHINE@" "${JUCE_TARGET_ARCHITECTURE}" library "${library}")
        install(DIRECTORY "$<GENEX_EVAL:$<TARGET_PROPERTY:Grundvik_${format},JUCE_PLUGIN_ARTEFACT_FILE>>"
                DESTINATION ${folder} USE_SOURCE_PERMISSIONS ${component})
        list(APPEND shared_objects "${folder}/${name}/${library}")
    else()
        install(PROGRAMS "$<TARGET_FILE:Grundvik_${format}>" DESTINATION ${folder} RENAME ${name} ${component})
        list(APPEND executables "${folder}/${name}")
    endif()
endforeach()
install(TARGETS grundvik-analyse RUNTIME DESTINATION bin ${component})
list(APPEND executables bin/grundvik-analyse)
install(FILES "${packaging_sources}/linux/com.orvenhal.Grundvik.desktop" DESTINATION share/applications ${component})
install(DIRECTORY "${CMAKE_SOURCE_DIR}/resources/icons/hicolor" DESTINATION share/icons ${component})
install(FILES ${man_pages} DESTINATION share/man/man1 ${component})
install(FILES "${packaging_output}/copyright" "${packaging_output}/changelog.gz"
        DESTINATION share/doc/grundvik ${component})
install(FILES "${packaging_sources}/linux/lintian-overrides"
        DESTINATION share/lintian/overrides RENAME grundvik ${component})

# Strip what was installed, keeping the debug information in separate files.
install(CODE "
    set(GRUNDVIK_INSTALLED_ROOT \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}\")
    set(GRUNDVIK_DEBUG_INFO_DIR \"${CMAKE_BINARY_DIR}/debug-info/usr/lib/debug/usr\")
    set(GRUNDVIK_OBJCOPY \"${CMAKE_OBJCOPY}\")
    set(GRUNDVIK_SHARED_OBJECTS ${shared_objects})
    set(GRUNDVIK_EXECUTABLES ${executables})
    include(\"${CMAKE_SOURCE_DIR}/cmake/SplitDebugInfo.cmake\")
    " ${component})

# The Debian package, for the architecture compiled for (a cross build's, not this machine's).
if(JUCE_TARGET_ARCHITECTURE STREQUAL "aarch64")
    set(debian_architecture arm64)
elseif(JUCE_TARGET_ARCHITECTURE STREQUAL "x86_64")
    set(debian_architecture amd64)
else()
    find_program(GRUNDVIK_DPKG dpkg REQUIRED)
    execute_process(COMMAND ${GRUNDVIK_DPKG} --print-architecture
                    OUTPUT_VARIABLE debian_architecture OUTPUT_STRIP_TRAILING_WHITESPACE)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME grundvik)
set(CPACK_PACKAGE_VENDOR "${GRUNDVIK_COMPANY_NAME}")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_CONTACT "${GRUNDVIK_COMPANY_NAME} <${GRUNDVIK_COMPANY_EMAIL}>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "low-end balance analyser (${PLUGIN_FORMAT_LIST})")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_OUTPUT_FILE_PREFIX "${CMAKE_BINARY_DIR}/packages")
set(CPACK_STRIP_FILES FALSE)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL grundvik)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_DEBIAN_PACKAGE_NAME grundvik)
set(CPACK_DEBIAN_FILE_NAME "grundvik_${PROJECT_VERSION}_${debian_architecture}.deb")
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${debian_architecture})
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${GRUNDVIK_COMPANY_WEBSITE}")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)
# Libraries the binaries link are found by dpkg-shlibdeps; the ones the framework opens only when
# it needs them (the X11 display libraries for any window, libcurl for the update check, JACK)
# cannot be seen by it and are named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libx11-6, libxext6, libxcursor1, libxinerama1, libxrandr2, libxrender1")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libcurl4 | libcurl3-gnutls")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "jackd2 | pipewire-jack")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Grundvik inspects the low end of a mix. It averages the channels, measures
the input level, splits 30, 50, 70 and 90 Hz into four steep bands, compares
each band's smoothed level with a target and shows the difference on four LEDs
of a hardware-styled panel. The audio passes through untouched.

This package contains the ${PLUGIN_FORMAT_NAMES} plug-ins, the standalone application
(which listens to an ALSA or JACK input) and grundvik-analyse, which runs the
same analysis on audio files (WAV, AIFF, FLAC, Ogg Vorbis, MP3).")

include(CPack)
