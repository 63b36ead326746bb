# Debian's JUCE package removes the bundled zlib, libjpeg, libpng, FLAC and Ogg Vorbis code,
# so the framework is linked against the system's copies.
#
# zlib, libpng and libjpeg (the framework's compression and picture decoding) are linked from
# their static archives, so the shipped binaries load on systems whose versions differ
# (libjpeg.so.62 is far from universal). The audio codecs are needed only by the analyser and
# the tests, which read files; they stay shared libraries.
#
# JUCE's own tree (the macOS and Windows builds) bundles its codecs and image libraries and
# needs none of this, nor pkg-config.

option(GRUNDVIK_STATIC_IMAGE_LIBRARIES "Link zlib, libpng and libjpeg statically (Linux)" ON)

add_library(grundvik_system_libraries INTERFACE)
add_library(grundvik_codec_libraries INTERFACE)

if(EXISTS "${GRUNDVIK_JUCE_DIR}/debian")
    find_package(PkgConfig REQUIRED)
    pkg_check_modules(GRUNDVIK_IMAGE_LIBS REQUIRED IMPORTED_TARGET zlib libjpeg libpng)
    target_include_directories(grundvik_system_libraries INTERFACE ${GRUNDVIK_IMAGE_LIBS_INCLUDE_DIRS})

    if(GRUNDVIK_STATIC_IMAGE_LIBRARIES AND CMAKE_SYSTEM_NAME STREQUAL "Linux")
        # libpng needs zlib, so it comes first. Debian compiles libpng and libjpeg as
        # position-independent executable code, whose direct references to libc's stderr a
        # shared object cannot hold: the copies the build links name a variable of ours instead,
        # which points at the real stderr (cmake/ImageLibraryStderr.c).
        # The target's objcopy (a cross build's own), which CMake found beside the compiler.
        if(CMAKE_OBJCOPY)
            set(GRUNDVIK_OBJCOPY "${CMAKE_OBJCOPY}")
        else()
            find_program(GRUNDVIK_OBJCOPY objcopy REQUIRED)
        endif()
        set(archives)
        foreach(library png16 jpeg z)
            find_library(GRUNDVIK_STATIC_LIB_${library} NAMES lib${library}.a REQUIRED)
            set(archive "${GRUNDVIK_STATIC_LIB_${library}}")

            if(NOT library STREQUAL "z")
                set(copy "${CMAKE_BINARY_DIR}/static-libraries/lib${library}.a")
                file(MAKE_DIRECTORY "${CMAKE_BINARY_DIR}/static-libraries")
                execute_process(COMMAND "${GRUNDVIK_OBJCOPY}" --redefine-sym stderr=grundvik_image_library_stderr
                                        "${archive}" "${copy}"
                                COMMAND_ERROR_IS_FATAL ANY)
                set(archive "${copy}")
            endif()

            list(APPEND archives "${archive}")
        endforeach()
        # After the archives in the link order, which is what makes the linker take it.
        add_library(grundvik_image_library_stderr STATIC "${CMAKE_CURRENT_LIST_DIR}/ImageLibraryStderr.c")
        set_target_properties(grundvik_image_library_stderr PROPERTIES
            POSITION_INDEPENDENT_CODE ON
            C_VISIBILITY_PRESET hidden)
        list(APPEND archives grundvik_image_library_stderr)
        target_link_libraries(grundvik_system_libraries INTERFACE ${archives} m)

        # The framework links the shared libraries by itself (its picture decoders through
        # pkg-config, its core through plain "z"): point both at the archives instead.
        if(TARGET pkgconfig_JUCE_IMG_LINUX_DEPS)
            set_target_properties(pkgconfig_JUCE_IMG_LINUX_DEPS PROPERTIES INTERFACE_LINK_LIBRARIES "${archives};m")
        endif()
        get_target_property(core_libraries juce_core INTERFACE_LINK_LIBRARIES)
        list(TRANSFORM core_libraries REPLACE "^z$" "${GRUNDVIK_STATIC_LIB_z}")
        set_target_properties(juce_core PROPERTIES INTERFACE_LINK_LIBRARIES "${core_libraries}")
    else()
        target_link_libraries(grundvik_system_libraries INTERFACE PkgConfig::GRUNDVIK_IMAGE_LIBS)
    endif()

    pkg_check_modules(GRUNDVIK_CODECS REQUIRED IMPORTED_TARGET flac vorbis vorbisfile vorbisenc ogg)
    target_link_libraries(grundvik_codec_libraries INTERFACE PkgConfig::GRUNDVIK_CODECS)
    target_include_directories(grundvik_codec_libraries INTERFACE ${GRUNDVIK_CODECS_INCLUDE_DIRS})
endif()
