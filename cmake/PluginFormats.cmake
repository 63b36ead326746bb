# The formats Grundvik is built as, and where each one goes on each platform: the one place a
# format is named. The build, the Linux packages and tarball, the macOS installer and signing,
# the package checks and the host tests follow this table; the Windows installer
# (packaging/windows/Grundvik.iss), the macOS installer's choices (packaging/macos) and the
# release workflows are checked against it by the release tests (tests/release).
#
# Included by CMake, it declares the table and the functions that read it. Run as a script, it
# prints the table for shell and Python scripts, which cannot include it:
#
#   cmake -P cmake/PluginFormats.cmake                      the whole table as JSON
#   cmake -DPLATFORM=Linux -DKIND=plugin -DMACHINE=x86_64 \
#         -DFIELDS="FORMAT;ARTEFACT;LINUX_FOLDER" -P cmake/PluginFormats.cmake
#       one line per format shipped on that platform (Linux, macOS or Windows; every format
#       without PLATFORM), the fields asked for separated by "|" (lists by spaces), with
#       @MACHINE@ replaced by the machine given (a Linux bundle's architecture folder)
#
# Each format is declared by grundvik_plugin_format(<JUCE format name> <key> <value>...):
#
#   KIND               plugin (a library a host loads) or application
#   PLATFORMS          where it is built (Linux, macOS, Windows; default all three)
#   ARTEFACT           the product under the build's Grundvik_artefacts/<config>/ folder
#   MACOS_ARTEFACT, WINDOWS_ARTEFACT
#                      the same on those platforms, where it differs
#   ENTRY_POINTS       the only symbols a Linux plug-in exports (its linker version script)
#   LINUX_FOLDER       where it is installed, under /usr (package) or /usr/local (tarball's
#                      install.sh --system); its last part names the tarball's folder, and for
#                      a plug-in install.sh's shell variable (vst3 -> vst3_dir)
#   LINUX_NAME         its installed name, where it is not the artefact's (grundvik)
#   LINUX_USER_FOLDER  where the tarball's install.sh puts a plug-in for one user, under $HOME
#                      (the Standalone goes to ~/.local/bin with the analyser)
#   LINUX_LIBRARY      within a plug-in's bundle, the shared library that is stripped, split
#                      from its debug information and checked (@MACHINE@: x86_64, aarch64)
#   MACOS_FOLDER       where the macOS installer puts it
#   MACOS_PACKAGE      the short name of its component package (com.orvenhal.grundvik.<name>,
#                      grundvik-<name>.pkg, the installer's choice)
#   MACOS_ENTITLEMENTS its signature's entitlements, a file in packaging/macos
#   WINDOWS_FOLDER     where the Windows installer puts it, in Inno Setup's terms
#
# A format is shipped on a platform when it has that platform's folder. The host tests load
# each Linux plug-in from GRUNDVIK_TEST_<FORMAT>_BUNDLE when that is set (the package checks
# set it to the bundles unpacked from the .deb). The order of the table is the order of the
# formats in every list made from it.
if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
    cmake_minimum_required(VERSION 3.22)
endif()
include_guard(GLOBAL)

set(grundvik_format_single_keys
    KIND ARTEFACT MACOS_ARTEFACT WINDOWS_ARTEFACT
    LINUX_FOLDER LINUX_NAME LINUX_USER_FOLDER LINUX_LIBRARY
    MACOS_FOLDER MACOS_PACKAGE MACOS_ENTITLEMENTS
    WINDOWS_FOLDER)
set(grundvik_format_list_keys PLATFORMS ENTRY_POINTS)
set(grundvik_format_platforms Linux macOS Windows)

# Declares one format (one row of the table).
function(grundvik_plugin_format format)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "${grundvik_format_single_keys}" "${grundvik_format_list_keys}")

    if(arg_UNPARSED_ARGUMENTS)
        message(FATAL_ERROR "Plug-in format ${format}: unknown keys or values: ${arg_UNPARSED_ARGUMENTS}")
    endif()
    if(NOT arg_KIND MATCHES "^(plugin|application)$" OR NOT arg_ARTEFACT)
        message(FATAL_ERROR "Plug-in format ${format}: KIND (plugin or application) and ARTEFACT are required")
    endif()
    if(NOT arg_PLATFORMS)
        set(arg_PLATFORMS ${grundvik_format_platforms})
    endif()
    foreach(platform IN LISTS arg_PLATFORMS)
        if(NOT platform IN_LIST grundvik_format_platforms)
            message(FATAL_ERROR "Plug-in format ${format}: unknown platform ${platform}")
        endif()
    endforeach()
    if(arg_KIND STREQUAL "plugin" AND arg_LINUX_FOLDER
       AND (NOT arg_LINUX_USER_FOLDER OR NOT arg_LINUX_LIBRARY OR NOT arg_ENTRY_POINTS))
        message(FATAL_ERROR "Plug-in format ${format}: a Linux plug-in needs LINUX_USER_FOLDER, LINUX_LIBRARY and ENTRY_POINTS")
    endif()
    if(arg_MACOS_FOLDER AND NOT arg_MACOS_PACKAGE)
        message(FATAL_ERROR "Plug-in format ${format}: MACOS_PACKAGE is required with MACOS_FOLDER")
    endif()

    # The defaults the keys above describe, so that readers need not know them.
    foreach(platform MACOS WINDOWS)
        if(NOT arg_${platform}_ARTEFACT)
            set(arg_${platform}_ARTEFACT "${arg_ARTEFACT}")
        endif()
    endforeach()
    if(arg_LINUX_FOLDER AND NOT arg_LINUX_NAME)
        get_filename_component(arg_LINUX_NAME "${arg_ARTEFACT}" NAME)
    endif()

    set_property(GLOBAL APPEND PROPERTY GRUNDVIK_PLUGIN_FORMATS ${format})
    foreach(key IN LISTS grundvik_format_single_keys grundvik_format_list_keys)
        set_property(GLOBAL PROPERTY GRUNDVIK_PLUGIN_FORMAT_${format}_${key} "${arg_${key}}")
    endforeach()
endfunction()

#===============================================================================================
# The table.

grundvik_plugin_format(VST3
    KIND plugin
    ARTEFACT VST3/Grundvik.vst3
    ENTRY_POINTS GetPluginFactory ModuleEntry ModuleExit
    LINUX_FOLDER lib/vst3
    LINUX_USER_FOLDER .vst3
    LINUX_LIBRARY Contents/@MACHINE@-linux/Grundvik.so
    MACOS_FOLDER /Library/Audio/Plug-Ins/VST3
    MACOS_PACKAGE vst3
    WINDOWS_FOLDER "{commoncf64}\\VST3\\Grundvik.vst3")

grundvik_plugin_format(LV2
    KIND plugin
    ARTEFACT LV2/Grundvik.lv2
    ENTRY_POINTS lv2_descriptor lv2ui_descriptor
    LINUX_FOLDER lib/lv2
    LINUX_USER_FOLDER .lv2
    LINUX_LIBRARY libGrundvik.so)

grundvik_plugin_format(Standalone
    KIND application
    ARTEFACT Standalone/Grundvik
    MACOS_ARTEFACT Standalone/Grundvik.app
    WINDOWS_ARTEFACT Standalone/Grundvik.exe
    LINUX_FOLDER bin
    LINUX_NAME grundvik
    MACOS_FOLDER /Applications
    MACOS_PACKAGE app
    MACOS_ENTITLEMENTS Standalone.entitlements
    WINDOWS_FOLDER "{app}")

grundvik_plugin_format(AU
    KIND plugin
    PLATFORMS macOS
    ARTEFACT AU/Grundvik.component
    MACOS_FOLDER /Library/Audio/Plug-Ins/Components
    MACOS_PACKAGE au)

#===============================================================================================
# Reading the table.

# The platform's name in the table for a CMAKE_SYSTEM_NAME (Darwin is macOS).
function(grundvik_format_platform_of system_name out_var)
    if(system_name STREQUAL "Darwin")
        set(${out_var} macOS PARENT_SCOPE)
    else()
        set(${out_var} "${system_name}" PARENT_SCOPE)
    endif()
endfunction()

# One key of one format.
function(grundvik_format_get format key out_var)
    get_property(value GLOBAL PROPERTY GRUNDVIK_PLUGIN_FORMAT_${format}_${key})
    set(${out_var} "${value}" PARENT_SCOPE)
endfunction()

# The formats, in the table's order: every one, or those of a KIND, those BUILT_ON a platform,
# those SHIPPED_ON a platform (that platform's folder is set).
#
#   grundvik_plugin_formats(<out_var> [KIND plugin|application] [BUILT_ON <platform>] [SHIPPED_ON <platform>])
function(grundvik_plugin_formats out_var)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "KIND;BUILT_ON;SHIPPED_ON" "")
    get_property(all GLOBAL PROPERTY GRUNDVIK_PLUGIN_FORMATS)
    set(result)

    foreach(format IN LISTS all)
        grundvik_format_get(${format} KIND kind)
        grundvik_format_get(${format} PLATFORMS platforms)

        if(arg_KIND AND NOT kind STREQUAL arg_KIND)
            continue()
        endif()
        if(arg_BUILT_ON AND NOT arg_BUILT_ON IN_LIST platforms)
            continue()
        endif()
        if(arg_SHIPPED_ON)
            string(TOUPPER "${arg_SHIPPED_ON}" platform_key)
            grundvik_format_get(${format} ${platform_key}_FOLDER folder)
            if(NOT folder)
                continue()
            endif()
        endif()
        list(APPEND result ${format})
    endforeach()

    set(${out_var} ${result} PARENT_SCOPE)
endfunction()

# Joins words as a sentence does: "A", "A and B", "A, B and C".
function(grundvik_join_as_sentence out_var)
    set(words ${ARGN})
    list(LENGTH words count)
    if(count LESS 2)
        set(${out_var} "${words}" PARENT_SCOPE)
        return()
    endif()
    list(POP_BACK words last)
    list(JOIN words ", " text)
    set(${out_var} "${text} and ${last}" PARENT_SCOPE)
endfunction()

#===============================================================================================
# As a script: print the table.
if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
    set(selection)
    if(KIND)
        list(APPEND selection KIND ${KIND})
    endif()
    if(PLATFORM)
        if(NOT PLATFORM IN_LIST grundvik_format_platforms)
            message(FATAL_ERROR "PLATFORM must be one of ${grundvik_format_platforms}, not ${PLATFORM}")
        endif()
        list(APPEND selection SHIPPED_ON ${PLATFORM})
    endif()
    grundvik_plugin_formats(formats ${selection})

    set(output "")
    if(FIELDS)
        foreach(format IN LISTS formats)
            set(values)
            foreach(field IN LISTS FIELDS)
                if(field STREQUAL "FORMAT")
                    set(value "${format}")
                elseif(field IN_LIST grundvik_format_single_keys OR field IN_LIST grundvik_format_list_keys)
                    grundvik_format_get(${format} ${field} value)
                    list(JOIN value " " value)
                else()
                    message(FATAL_ERROR "No field ${field} in the table of formats")
                endif()
                list(APPEND values "${value}")
            endforeach()
            list(JOIN values "|" line)
            string(APPEND output "${line}\n")
        endforeach()
    else()
        set(output "[]")
        set(index 0)
        foreach(format IN LISTS formats)
            string(JSON output SET "${output}" ${index} "{}")
            string(JSON output SET "${output}" ${index} FORMAT "\"${format}\"")
            foreach(key IN LISTS grundvik_format_single_keys grundvik_format_list_keys)
                grundvik_format_get(${format} ${key} value)
                if(key IN_LIST grundvik_format_list_keys)
                    set(json "[]")
                    set(item 0)
                    foreach(word IN LISTS value)
                        string(JSON json SET "${json}" ${item} "\"${word}\"")
                        math(EXPR item "${item} + 1")
                    endforeach()
                else()
                    string(REPLACE "\\" "\\\\" value "${value}")
                    set(json "\"${value}\"")
                endif()
                string(JSON output SET "${output}" ${index} ${key} "${json}")
            endforeach()
            math(EXPR index "${index} + 1")
        endforeach()
        string(APPEND output "\n")
    endif()

    if(MACHINE)
        string(REPLACE "@MACHINE@" "${MACHINE}" output "${output}")
    endif()
    # One argument, printed as it is: the output holds no list separators.
    execute_process(COMMAND "${CMAKE_COMMAND}" -E echo_append "${output}")
endif()
