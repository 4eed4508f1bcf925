# Sanitized native builds (the native-asan preset, clang): every target, the library
# included, runs under the listed sanitizers and the first finding ends the process.
set(MIVORA_SANITIZERS "" CACHE STRING "Comma-separated -fsanitize= list for a native clang build; empty for none")
option(MIVORA_BUILD_FUZZERS "Build the libFuzzer targets of tests/fuzz (needs a sanitized clang build)" OFF)

if(MIVORA_SANITIZERS AND NOT WIN32)
  add_compile_options(-fsanitize=${MIVORA_SANITIZERS} -fno-sanitize-recover=all -fno-omit-frame-pointer)
  # The shared runtime lets libMivora.so keep linking with --no-undefined.
  add_link_options(-fsanitize=${MIVORA_SANITIZERS} -shared-libasan)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libclang_rt.asan-x86_64.so
                  OUTPUT_VARIABLE mivora_asan_runtime OUTPUT_STRIP_TRAILING_WHITESPACE)
  get_filename_component(mivora_asan_runtime_dir "${mivora_asan_runtime}" DIRECTORY)
  list(APPEND CMAKE_BUILD_RPATH "${mivora_asan_runtime_dir}")
  set(MIVORA_ASAN_RUNTIME "${mivora_asan_runtime}")
  if(MIVORA_BUILD_FUZZERS)
    # Coverage feedback for the fuzzers from the library's own code, not just the targets.
    add_compile_options(-fsanitize=fuzzer-no-link)
  endif()
endif()

# A test whose host program is not built with the sanitizers (Python, Free Pascal)
# loads the sanitized library: the runtime must then be loaded first, and the
# host's own allocations at exit are not the library's leaks.
function(mivora_foreign_host_test name)
  if(MIVORA_SANITIZERS AND NOT WIN32)
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "LD_PRELOAD=${MIVORA_ASAN_RUNTIME};ASAN_OPTIONS=detect_leaks=0")
  endif()
endfunction()
