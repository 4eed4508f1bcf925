# The compiler settings of every project in this repository (the product, and the
# Linux programs the Windows builds' tests run beside Wine): C++20, and warnings as
# errors. Each top-level CMakeLists.txt includes this once, before its targets.
set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(MIVORA_WARNING_FLAGS -Wall -Wextra -Wpedantic -Werror)
add_compile_options(${MIVORA_WARNING_FLAGS})
