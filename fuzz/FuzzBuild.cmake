# Included by the top CMakeLists.txt when FERNLOW_FUZZ is on. Every object of the build is instrumented for
# libFuzzer's coverage and checked by AddressSanitizer and UndefinedBehaviorSanitizer; a sanitizer's report stops
# the run, so that it counts as a finding.
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "FERNLOW_FUZZ needs clang (configure with -DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_C_COMPILER=clang-14)")
endif()

set(FERNLOW_SANITIZERS -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
add_compile_options(${FERNLOW_SANITIZERS} -fsanitize=fuzzer-no-link)
add_link_options(-fsanitize=address,undefined)

# The layers keep their own CMake files; none of their targets is built unless a fuzz target needs it.
add_subdirectory(src EXCLUDE_FROM_ALL)
add_subdirectory(tests/testing EXCLUDE_FROM_ALL)
add_subdirectory(fuzz)
