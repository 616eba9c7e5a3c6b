# One place for the compiler warnings every target of ours gets (GCC and Clang; the code is
# POSIX-only). Warnings become errors through CMAKE_COMPILE_WARNING_AS_ERROR (the ci, asan and
# fuzz presets).
function(lexidrift_set_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow)
endfunction()
