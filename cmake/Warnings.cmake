# One place for the compiler warnings every target of ours gets (GCC and Clang, mingw-w64's GCC
# too). Warnings become errors through CMAKE_COMPILE_WARNING_AS_ERROR (the ci, asan and fuzz
# presets, and the Windows build).
function(lexidrift_set_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow)
  if(MINGW)
    # mingw-w64's GCC 12 at -O3 takes std::string's own copies for overlapping ones.
    target_compile_options(${target} PRIVATE -Wno-restrict)
  endif()
endfunction()
