# Optional sanitizer build: -DGRUNDVIK_SANITIZERS=address,undefined instruments everything,
# the framework included, so that reports point at the real fault.
if(GRUNDVIK_SANITIZERS)
    add_compile_options(-fsanitize=${GRUNDVIK_SANITIZERS} -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=${GRUNDVIK_SANITIZERS})
endif()

# Coverage-guided fuzzing (clang's libFuzzer): every target gets libFuzzer's coverage feedback,
# the framework's decoders and parsers as well as our code, so that one build serves both the
# sanitizer suites and the fuzz targets in tests/fuzz. Only the fuzz executables link the
# fuzzer's driver (-fsanitize=fuzzer); everything else keeps its own main.
option(GRUNDVIK_FUZZING "Build the libFuzzer targets in tests/fuzz (clang only)" OFF)
if(GRUNDVIK_FUZZING)
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        message(FATAL_ERROR "GRUNDVIK_FUZZING needs clang, e.g. -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14")
    endif()
    add_compile_options(-fsanitize=fuzzer-no-link)
endif()

# The framework's FLAC reader widens decoded samples with a left shift of negative values,
# which C++17 leaves undefined and every compiler performs as the multiplication C++20 defines
# it to be. Only that module loses only that check, so that the analyser can read FLAC files
# under the sanitizers; our own code keeps every check.
#
# With clang, the framework's plug-in hosting calls C functions through pointer types that differ
# from their definitions only in const or in void* standing for a struct pointer: the LV2 host
# fetches a plug-in's lv2ui_descriptor as returning a non-const pointer, and the serd, sord and
# lilv libraries it bundles (compiled as C++ in a module of their own) pass their callbacks as
# taking void*. Every ABI calls both alike, but clang's function check reports them (GCC has no
# such check). Only those two modules lose only that check.
if(GRUNDVIK_SANITIZERS MATCHES "undefined")
    function(grundvik_relax_framework_sanitizers)
        set_source_files_properties("${GRUNDVIK_JUCE_DIR}/modules/juce_audio_formats/juce_audio_formats.cpp"
            DIRECTORY ${CMAKE_SOURCE_DIR}
            PROPERTIES COMPILE_OPTIONS -fno-sanitize=shift-base)

        if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
            set_source_files_properties("${GRUNDVIK_JUCE_DIR}/modules/juce_audio_processors/juce_audio_processors.cpp"
                                        "${GRUNDVIK_JUCE_DIR}/modules/juce_audio_processors/juce_audio_processors_lv2_libs.cpp"
                DIRECTORY ${CMAKE_SOURCE_DIR}
                PROPERTIES COMPILE_OPTIONS -fno-sanitize=function)
        endif()
    endfunction()
    cmake_language(DEFER DIRECTORY "${CMAKE_SOURCE_DIR}" CALL grundvik_relax_framework_sanitizers)
endif()

# Clang links its sanitizer runtimes into executables only: a plug-in takes them from the host
# that loads it (the instrumented test host, or the framework's helper that writes the LV2
# manifest), so its references to them stay open until then. The framework links plug-ins with
# --no-undefined, which this undoes for the sanitizer builds alone.
if(GRUNDVIK_SANITIZERS AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    function(grundvik_let_plugins_take_the_sanitizer_runtime_from_their_host)
        grundvik_plugin_formats(plugin_formats KIND plugin BUILT_ON Linux)
        foreach(format IN LISTS plugin_formats)
            if(TARGET Grundvik_${format})
                target_link_options(Grundvik_${format} PRIVATE "LINKER:-z,undefs")
            endif()
        endforeach()
    endfunction()
    cmake_language(DEFER DIRECTORY "${CMAKE_SOURCE_DIR}" CALL grundvik_let_plugins_take_the_sanitizer_runtime_from_their_host)
endif()
