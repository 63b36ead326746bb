# The band filters (the analysis chain's cascades, windows and fast kernels): their sources and
# the instruction set of each kernel file (cmake/Kernels.cmake). Shared by the program's build
# (source/engine) and the kernel test's project of its own (tests/engine/kernels).
#
#   grundvik_band_filter_sources                       the files
#   grundvik_declare_band_filter_kernels(<dir>...)     each kernel's flags, in the directory
#                                                      scopes of the targets that compile them
set(grundvik_band_filter_dir ${CMAKE_CURRENT_LIST_DIR})

set(grundvik_band_filter_sources
    ${grundvik_band_filter_dir}/AnalysisBand.cpp
    ${grundvik_band_filter_dir}/BandFilterBank.cpp
    ${grundvik_band_filter_dir}/BandFilterKernelAvx2.cpp
    ${grundvik_band_filter_dir}/BandFilterKernelAvx512.cpp
    ${grundvik_band_filter_dir}/BandFilterKernelNeon.cpp
    ${grundvik_band_filter_dir}/BandFilterKernelScalar.cpp
    ${grundvik_band_filter_dir}/BandFilterKernelSse2.cpp
    ${grundvik_band_filter_dir}/ButterworthCascade.cpp
    ${grundvik_band_filter_dir}/CpuFeatures.cpp
    ${grundvik_band_filter_dir}/SlidingMeanSquare.cpp)

# Each kernel is built with its own instruction-set flags, file by file, for the architectures
# whose kernel it is: the program as a whole stays plain x86-64 or AArch64, and the dispatcher
# runs a kernel only on a processor that has it. Like every file, the kernels are built without
# multiply-add contraction, which is what keeps them bit-identical to the reference.
function(grundvik_declare_band_filter_kernels)
    set(scopes DIRECTORY ${ARGN})
    grundvik_kernel_sources(sse2 ${grundvik_band_filter_dir}/BandFilterKernelSse2.cpp ${scopes})
    grundvik_kernel_sources(avx2 ${grundvik_band_filter_dir}/BandFilterKernelAvx2.cpp ${scopes})
    grundvik_kernel_sources(avx512vl ${grundvik_band_filter_dir}/BandFilterKernelAvx512.cpp ${scopes})
    grundvik_kernel_sources(neon ${grundvik_band_filter_dir}/BandFilterKernelNeon.cpp ${scopes})

    # The portable kernel's four-band vectors never cross a translation unit, so the compilers'
    # notes about how such vectors would be passed between them are noise.
    if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang" AND NOT MSVC)
        set_source_files_properties(${grundvik_band_filter_dir}/BandFilterKernelScalar.cpp
            DIRECTORY ${ARGN}
            PROPERTIES COMPILE_OPTIONS -Wno-psabi)
    endif()
endfunction()
