# Compiler flags of the instrumented builds, set before any target is defined.
#   SHUTTER_FUZZ=ON      (clang) coverage for the fuzzing engine, address and
#                        undefined-behaviour sanitizers in every target; builds the fuzzers.
#   SHUTTER_SANITIZE=ON  address and undefined-behaviour sanitizers (gcc or clang), every
#                        undefined behaviour fatal.
option(SHUTTER_FUZZ "Build the libFuzzer harnesses (needs clang)" OFF)
option(SHUTTER_SANITIZE "Build everything with AddressSanitizer and UBSan" OFF)

if(SHUTTER_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        message(FATAL_ERROR "SHUTTER_FUZZ needs clang: -DCMAKE_CXX_COMPILER=clang++")
    endif()
    add_compile_options(-fsanitize=fuzzer-no-link,address,undefined
                        -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined)
elseif(SHUTTER_SANITIZE)
    # gcc's "undefined" leaves out a floating-point value converted to an integer that cannot
    # hold it, which clang's (and so the fuzzers') takes in.
    add_compile_options(-fsanitize=address,undefined,float-cast-overflow -fno-sanitize-recover=all
                        -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined,float-cast-overflow -fno-sanitize-recover=all)
endif()
