# One place for the compiler warnings every target of ours gets.
function(lexidrift_set_warnings target)
  if(MSVC)
    target_compile_options(${target} PRIVATE /W4 $<$<BOOL:${LEXIDRIFT_WERROR}>:/WX>)
  else()
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow
                                             $<$<BOOL:${LEXIDRIFT_WERROR}>:-Werror>)
  endif()
endfunction()
