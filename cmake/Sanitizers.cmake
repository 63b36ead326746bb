# Optional sanitizer build: -DGRUNDVIK_SANITIZERS=address,undefined instruments everything,
# the framework included, so that reports point at the real fault.
if(GRUNDVIK_SANITIZERS)
    add_compile_options(-fsanitize=${GRUNDVIK_SANITIZERS} -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=${GRUNDVIK_SANITIZERS})
endif()
