# What the Linux packages say about their plug-in formats, made from the table of formats
# (cmake/PluginFormats.cmake): the tarball's install.sh, uninstall.sh and README
# (packaging/tarball/*.in), the Standalone's manual page and the Debian package's description.
# A new format in the table appears in all of them.
#
# Run as a script, it writes the tarball's three files into a folder, for the release tests'
# shell checks (tests/release/lint_shell_scripts.sh):
#
#   cmake -DOUTPUT_DIR=<folder> -P cmake/FormatTexts.cmake
if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
    cmake_minimum_required(VERSION 3.22)
endif()
include_guard(GLOBAL)
include("${CMAKE_CURRENT_LIST_DIR}/PluginFormats.cmake")

set(grundvik_format_texts_sources "${CMAKE_CURRENT_LIST_DIR}/../packaging")

# Pads text with spaces to a width (never shorter than the text and the given minimum gap).
function(grundvik_pad text width minimum_gap out_var)
    string(LENGTH "${text}" length)
    math(EXPR gap "${width} - ${length}")
    if(gap LESS minimum_gap)
        set(gap ${minimum_gap})
    endif()
    string(REPEAT " " ${gap} spaces)
    set(${out_var} "${text}${spaces}" PARENT_SCOPE)
endfunction()

# Sets, in the caller's scope, the texts that name the plug-ins shipped on Linux:
#
#   PLUGIN_FORMAT_NAMES     "VST3 and LV2"
#   PLUGIN_FORMAT_LIST      "VST3, LV2 and standalone" (the package's summary)
#   MAN_PLUGIN_FOLDERS      the system folders as manual page lines (.I /usr/lib/vst3 ...)
#   and the tarball's pieces: TARBALL_*
function(grundvik_format_texts)
    grundvik_plugin_formats(grundvik_linux_plugins KIND plugin SHIPPED_ON Linux)

    set(names)
    set(system_folders)
    set(local_folders)
    set(user_folders)
    set(system_variables)
    set(user_variables)
    set(copies)
    set(announcements)
    set(bundle_patterns)
    set(readme_lines)
    foreach(format IN LISTS grundvik_linux_plugins)
        grundvik_format_get(${format} LINUX_FOLDER folder)
        grundvik_format_get(${format} LINUX_NAME name)
        grundvik_format_get(${format} LINUX_USER_FOLDER user_folder)
        get_filename_component(tarball_folder "${folder}" NAME)
        set(variable "${tarball_folder}_dir")

        list(APPEND names ${format})
        list(APPEND system_folders "/usr/${folder}")
        list(APPEND local_folders "/usr/local/${folder}")
        list(APPEND user_folders "~/${user_folder}")
        list(APPEND system_variables "    ${variable}=/usr/local/${folder}")
        list(APPEND user_variables "    ${variable}=$HOME/${user_folder}")
        list(APPEND copies "copy_tree \"$here/${tarball_folder}/${name}\" \"$${variable}/${name}\"")
        grundvik_pad("  ${format}" 16 1 label)
        list(APPEND announcements "echo \"${label}$${variable}/${name}\"")
        list(APPEND bundle_patterns "*/${name}")
        grundvik_pad("  ${tarball_folder}/${name}" 25 1 entry)
        list(APPEND readme_lines "${entry}the ${format} plug-in")
    endforeach()

    grundvik_join_as_sentence(PLUGIN_FORMAT_NAMES ${names})
    grundvik_join_as_sentence(PLUGIN_FORMAT_LIST ${names} standalone)

    # ".I a" "and" ".IR b ," for two folders; ".IR a ," ... ".I y" "and" ".IR z ," for more.
    set(MAN_PLUGIN_FOLDERS)
    list(LENGTH system_folders count)
    set(index 0)
    foreach(folder IN LISTS system_folders)
        math(EXPR from_end "${count} - ${index}")
        if(from_end EQUAL 1)
            list(APPEND MAN_PLUGIN_FOLDERS ".IR ${folder} ,")
        elseif(from_end EQUAL 2)
            list(APPEND MAN_PLUGIN_FOLDERS ".I ${folder}" "and")
        else()
            list(APPEND MAN_PLUGIN_FOLDERS ".IR ${folder} ,")
        endif()
        math(EXPR index "${index} + 1")
    endforeach()
    list(JOIN MAN_PLUGIN_FOLDERS "\n" MAN_PLUGIN_FOLDERS)

    list(JOIN user_folders ", " TARBALL_USER_FOLDERS)
    list(JOIN local_folders ", " TARBALL_SYSTEM_FOLDERS)
    list(JOIN system_variables "\n" TARBALL_SYSTEM_VARIABLES)
    list(JOIN user_variables "\n" TARBALL_USER_VARIABLES)
    list(JOIN copies "\n" TARBALL_COPIES)
    list(JOIN announcements "\n" TARBALL_ANNOUNCEMENTS)
    list(JOIN bundle_patterns "|" TARBALL_BUNDLE_PATTERNS)
    list(JOIN readme_lines "\n" TARBALL_README_LINES)

    # The two ways to install, their commands one under the other.
    set(for_yourself "Install for yourself (${TARBALL_USER_FOLDERS}, ~/.local/bin):")
    set(for_everyone "Install for every user (/usr/local, as root):")
    string(LENGTH "${for_yourself}" width)
    string(LENGTH "${for_everyone}" other_width)
    if(other_width GREATER width)
        set(width ${other_width})
    endif()
    math(EXPR width "${width} + 4")
    grundvik_pad("${for_yourself}" ${width} 1 for_yourself)
    grundvik_pad("${for_everyone}" ${width} 1 for_everyone)
    set(TARBALL_INSTALL_COMMANDS "${for_yourself}./install.sh\n${for_everyone}sudo ./install.sh --system")

    foreach(text PLUGIN_FORMAT_NAMES PLUGIN_FORMAT_LIST MAN_PLUGIN_FOLDERS
                 TARBALL_USER_FOLDERS TARBALL_SYSTEM_FOLDERS TARBALL_SYSTEM_VARIABLES TARBALL_USER_VARIABLES
                 TARBALL_COPIES TARBALL_ANNOUNCEMENTS TARBALL_BUNDLE_PATTERNS TARBALL_README_LINES
                 TARBALL_INSTALL_COMMANDS)
        set(${text} "${${text}}" PARENT_SCOPE)
    endforeach()
endfunction()

# Writes the tarball's install.sh, uninstall.sh and README into a folder.
function(grundvik_configure_tarball_files output_dir)
    grundvik_format_texts()
    # Modes of their own, whatever the checkout's: they are packed as they are.
    set(program_permissions OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
    foreach(script install.sh uninstall.sh)
        configure_file("${grundvik_format_texts_sources}/tarball/${script}.in" "${output_dir}/${script}" @ONLY
                       FILE_PERMISSIONS ${program_permissions})
    endforeach()
    configure_file("${grundvik_format_texts_sources}/tarball/README.in" "${output_dir}/README" @ONLY
                   FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
    if(NOT OUTPUT_DIR)
        message(FATAL_ERROR "usage: cmake -DOUTPUT_DIR=<folder> -P cmake/FormatTexts.cmake")
    endif()
    grundvik_configure_tarball_files("${OUTPUT_DIR}")
endif()
