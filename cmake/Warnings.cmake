# Warnings for our own targets; dependencies are included as system headers.
function(tarvoni_warnings target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wno-unused-parameter -Wnon-virtual-dtor
    # GCC spells the local-only shadow warning this way; clang has no such form.
    $<$<CXX_COMPILER_ID:GNU>:-Wshadow=local>
    $<$<COMPILE_LANGUAGE:CXX>:-Wno-missing-field-initializers>)
endfunction()
