# Fuzz targets: built only in a tree configured with clang and -DKX_FUZZ=ON (scripts/fuzz.sh).
# A module registers each target with kx_add_fuzzer(NAME SOURCES src... LIBS lib...); the source
# defines LLVMFuzzerTestOneInput. A seed corpus, when the module has one, lives in
# <module>/fuzz/corpus/<NAME>/ and is read (never written) by scripts/fuzz.sh.
if(KX_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "KX_FUZZ needs clang (configure with CC=clang CXX=clang++)")
  endif()
  # Every library in the tree is instrumented; only the fuzz programs link libFuzzer's main.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
  add_custom_target(kx_fuzzers)
endif()

function(kx_add_fuzzer name)
  if(NOT KX_FUZZ)
    return()
  endif()
  cmake_parse_arguments(FZ "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${FZ_SOURCES})
  target_link_libraries(${name} PRIVATE ${FZ_LIBS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
  add_dependencies(kx_fuzzers ${name})
endfunction()
