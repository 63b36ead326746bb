# Optional sanitizer build: -DGRUNDVIK_SANITIZERS=address,undefined instruments everything,
# the framework included, so that reports point at the real fault.
if(GRUNDVIK_SANITIZERS)
    add_compile_options(-fsanitize=${GRUNDVIK_SANITIZERS} -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=${GRUNDVIK_SANITIZERS})
endif()

# The framework's FLAC reader widens decoded samples with a left shift of negative values,
# which C++17 leaves undefined and every compiler performs as the multiplication C++20 defines
# it to be. Only that module loses only that check, so that the analyser can read FLAC files
# under the sanitizers; our own code keeps every check.
if(GRUNDVIK_SANITIZERS MATCHES "undefined")
    function(grundvik_relax_framework_sanitizers)
        set_source_files_properties("${GRUNDVIK_JUCE_DIR}/modules/juce_audio_formats/juce_audio_formats.cpp"
            DIRECTORY ${CMAKE_SOURCE_DIR}
            PROPERTIES COMPILE_OPTIONS -fno-sanitize=shift-base)
    endfunction()
    cmake_language(DEFER DIRECTORY "${CMAKE_SOURCE_DIR}" CALL grundvik_relax_framework_sanitizers)
endif()
