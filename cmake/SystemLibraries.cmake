# Debian's JUCE package removes the bundled zlib, libjpeg, libpng, FLAC and Ogg Vorbis code,
# so the framework is linked against the system's copies.
find_package(PkgConfig REQUIRED)
add_library(grundvik_system_libraries INTERFACE)
if(EXISTS "${GRUNDVIK_JUCE_DIR}/debian")
    pkg_check_modules(GRUNDVIK_CODECS REQUIRED IMPORTED_TARGET zlib libjpeg libpng flac vorbis vorbisfile vorbisenc ogg)
    target_link_libraries(grundvik_system_libraries INTERFACE PkgConfig::GRUNDVIK_CODECS)
    target_include_directories(grundvik_system_libraries INTERFACE ${GRUNDVIK_CODECS_INCLUDE_DIRS})
endif()
