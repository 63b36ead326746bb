# Link settings of the binaries that users install: the plug-in formats and the Standalone.
#
# On Linux each of them depends only on libraries every desktop has. The C++ runtime is linked
# in (a host may bring an older or newer one of its own), every function and datum gets a
# section of its own so that the linker can drop what no entry point reaches, libraries nothing
# uses are not recorded as needed, and only the formats' entry points are exported. Sanitizer
# builds keep the defaults: their formats are test subjects, not products.
function(grundvik_configure_shipped_binaries shared_code_target)
    if(NOT CMAKE_SYSTEM_NAME STREQUAL "Linux"
       OR NOT CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang"
       OR GRUNDVIK_SANITIZERS)
        return()
    endif()

    set(section_flags -ffunction-sections -fdata-sections)
    target_compile_options(${shared_code_target} PRIVATE ${section_flags})

    get_target_property(format_targets ${shared_code_target} JUCE_ACTIVE_PLUGIN_TARGETS)

    foreach(format_target IN LISTS format_targets)
        target_compile_options(${format_target} PRIVATE ${section_flags})
        target_link_options(${format_target} PRIVATE
            -static-libstdc++
            -static-libgcc
            -Wl,--gc-sections
            -Wl,--as-needed
            -Wl,-z,relro
            -Wl,-z,now)
    endforeach()

    # An executable exports nothing: without this, the linker would offer the static zlib and
    # libpng to the shared libraries it loads (FreeType uses both), which would then bind to them.
    if(TARGET ${shared_code_target}_Standalone)
        target_link_options(${shared_code_target}_Standalone PRIVATE -Wl,--exclude-libs,ALL)
    endif()

    # Each plug-in exports its format's entry points (cmake/PluginFormats.cmake) and keeps
    # everything else inside, so that nothing it carries (the framework, the C++ runtime, image
    # libraries) can clash with a host.
    grundvik_plugin_formats(plugin_formats KIND plugin BUILT_ON Linux)

    foreach(format IN LISTS plugin_formats)
        if(NOT TARGET ${shared_code_target}_${format})
            continue()
        endif()

        grundvik_format_get(${format} ENTRY_POINTS entry_points)
        string(TOLOWER ${format} map_name)
        set(map "${CMAKE_BINARY_DIR}/exports/${map_name}.map")
        list(JOIN entry_points ";\n        " globals)
        file(CONFIGURE OUTPUT "${map}" CONTENT
             "/* The ${format} library's entry points (cmake/PluginFormats.cmake). */\n{\n    global:\n        ${globals};\n    local:\n        *;\n};\n")
        target_link_options(${shared_code_target}_${format} PRIVATE "-Wl,--version-script=${map}")
        set_property(TARGET ${shared_code_target}_${format} APPEND PROPERTY LINK_DEPENDS "${map}")
    endforeach()
endfunction()

# The analyser ships too: it keeps the shared C++ runtime and its audio libraries, but gets the
# same read-only relocations.
function(grundvik_configure_shipped_tool target)
    if(CMAKE_SYSTEM_NAME STREQUAL "Linux" AND CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang" AND NOT GRUNDVIK_SANITIZERS)
        target_link_options(${target} PRIVATE -Wl,--as-needed -Wl,-z,relro -Wl,-z,now)
    endif()
endfunction()
