# The floating-point rule every file is compiled with, and the instruction-set flags of the
# fast kernels: the one place that says which compiler gets which flag.
#
# No multiply and add is fused into one rounding, but where a kernel is written to fuse (the
# true-peak interpolator's, below). GCC fuses by default wherever the
# target has FMA (every AArch64 target, and any x86 file built for AVX-512), Clang within an
# expression; either would change the analysis by a rounding here and there. The band filters
# must give the same bits with every kernel, and the analyser the same values on x86-64 and
# AArch64, so the whole program, the framework included, is compiled without contraction:
#
#   GCC, Clang, AppleClang   -ffp-contract=off
#   MSVC                     /fp:precise (its default; Visual Studio 2022 fuses only under
#                            /fp:contract)
#   clang-cl                 /fp:precise and -ffp-contract=off (its /fp:precise contracts)
#
# Kernel files are declared once each, with the instruction set they are written for, by
# grundvik_kernel_sources(); the table below turns that into each compiler's flags:
#
#   instruction set   architecture   GCC, Clang          MSVC, clang-cl
#   sse2              x86-64         (baseline)          (baseline)
#   avx2              x86-64         -mavx2              /arch:AVX2
#   avx2-fma          x86-64         -mavx2 -mfma        /arch:AVX2     and fused on purpose
#   avx512vl          x86-64         -mavx2 -mavx512f    /arch:AVX512
#                                    -mavx512vl
#   neon              arm64          (baseline)          (baseline)
#   neon-fma          arm64          -ffp-contract=fast  /fp:contract   fused like avx2-fma
#
# A kernel file compiles to nothing for any other architecture (its code is guarded by the
# compiler's architecture macros, source/engine/CpuFeatures.h), so every kernel file is in
# every build. A build for one architecture gives a file its flags as they are; a universal
# macOS build (CMAKE_OSX_ARCHITECTURES "arm64;x86_64", one compiler call for both slices)
# passes each through -Xarch_<slice>, so the x86 kernels get their flags in the x86_64 slice
# only and NEON is simply there in the arm64 slice. The processor is asked at run time before
# any kernel runs, with MSVC and clang-cl as with GCC and Clang.

if(MSVC)
    set(GRUNDVIK_MSVC_FLAGS ON)
else()
    set(GRUNDVIK_MSVC_FLAGS OFF)
endif()

if(GRUNDVIK_MSVC_FLAGS AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    add_compile_options("$<$<COMPILE_LANGUAGE:C,CXX>:/fp:precise;/clang:-ffp-contract=off>")
elseif(GRUNDVIK_MSVC_FLAGS)
    add_compile_options("$<$<COMPILE_LANGUAGE:C,CXX>:/fp:precise>")
elseif(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    add_compile_options("$<$<COMPILE_LANGUAGE:C,CXX,OBJC,OBJCXX>:-ffp-contract=off>")
endif()

# The architectures compiled for, as x86_64 or arm64: several in a universal macOS build.
if(CMAKE_OSX_ARCHITECTURES)
    set(grundvik_architectures ${CMAKE_OSX_ARCHITECTURES})
elseif(GRUNDVIK_MSVC_FLAGS AND CMAKE_CXX_COMPILER_ARCHITECTURE_ID)
    set(grundvik_architectures ${CMAKE_CXX_COMPILER_ARCHITECTURE_ID})
else()
    set(grundvik_architectures ${CMAKE_SYSTEM_PROCESSOR})
endif()

set(GRUNDVIK_TARGET_ARCHITECTURES "")
foreach(architecture IN LISTS grundvik_architectures)
    if(architecture MATCHES "^(x86_64|AMD64|amd64|x64)$")
        list(APPEND GRUNDVIK_TARGET_ARCHITECTURES x86_64)
    elseif(architecture MATCHES "^(aarch64|arm64|ARM64)$")
        list(APPEND GRUNDVIK_TARGET_ARCHITECTURES arm64)
    endif()
endforeach()
list(LENGTH grundvik_architectures grundvik_architecture_count)
if(grundvik_architecture_count GREATER 1)
    set(GRUNDVIK_MULTI_ARCHITECTURE_BUILD ON)
else()
    set(GRUNDVIK_MULTI_ARCHITECTURE_BUILD OFF)
endif()

# The architecture of an instruction set and its flags for this compiler.
function(grundvik_instruction_set_flags instruction_set architecture_var flags_var)
    set(architecture x86_64)
    set(gnu "")
    set(msvc "")

    if(instruction_set STREQUAL "sse2")
    elseif(instruction_set STREQUAL "avx2")
        set(gnu -mavx2)
        set(msvc /arch:AVX2)
    elseif(instruction_set STREQUAL "avx2-fma")
        # Written for fused multiply-adds: with neon-fma, the only files that contract.
        set(gnu -mavx2 -mfma -ffp-contract=fast)
        if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
            set(msvc /arch:AVX2 /clang:-ffp-contract=fast)
        else()
            set(msvc /arch:AVX2 /fp:contract)
        endif()
    elseif(instruction_set STREQUAL "avx512vl")
        set(gnu -mavx2 -mavx512f -mavx512vl)
        set(msvc /arch:AVX512)
    elseif(instruction_set STREQUAL "neon")
        set(architecture arm64)
    elseif(instruction_set STREQUAL "neon-fma")
        # Fused like avx2-fma, so that both give the same bits.
        set(architecture arm64)
        set(gnu -ffp-contract=fast)
        if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
            set(msvc /clang:-ffp-contract=fast)
        else()
            set(msvc /fp:contract)
        endif()
    else()
        message(FATAL_ERROR "Unknown instruction set: ${instruction_set}")
    endif()

    if(GRUNDVIK_MSVC_FLAGS)
        set(flags ${msvc})
    elseif(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
        set(flags ${gnu})
    else()
        message(FATAL_ERROR "No instruction-set flags known for ${CMAKE_CXX_COMPILER_ID}")
    endif()

    set(${architecture_var} ${architecture} PARENT_SCOPE)
    set(${flags_var} ${flags} PARENT_SCOPE)
endfunction()

# grundvik_kernel_sources(<instruction set> <source>... [DIRECTORY <dir>...] [OPTIONS <flag>...])
#
# Compiles the sources with the instruction set's flags wherever the build targets its
# architecture (and as plain files elsewhere), in the directory scopes of the targets that
# compile them (the current one by default). OPTIONS are further flags for every architecture.
function(grundvik_kernel_sources instruction_set)
    cmake_parse_arguments(PARSE_ARGV 1 kernel "" "" "DIRECTORY;OPTIONS")
    grundvik_instruction_set_flags(${instruction_set} architecture flags)

    set(options ${kernel_OPTIONS})
    if(architecture IN_LIST GRUNDVIK_TARGET_ARCHITECTURES)
        if(GRUNDVIK_MULTI_ARCHITECTURE_BUILD)
            foreach(flag IN LISTS flags)
                list(APPEND options "SHELL:-Xarch_${architecture} ${flag}")
            endforeach()
        else()
            list(APPEND options ${flags})
        endif()
    endif()

    if(NOT kernel_DIRECTORY)
        set(kernel_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
    endif()
    set_source_files_properties(${kernel_UNPARSED_ARGUMENTS}
        DIRECTORY ${kernel_DIRECTORY}
        PROPERTIES COMPILE_OPTIONS "${options}")
endfunction()
