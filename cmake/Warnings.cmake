# Warnings for our own targets; dependencies are included as system headers.
function(tarvoni_warnings target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wno-unused-parameter -Wshadow=local -Wnon-virtual-dtor
    $<$<COMPILE_LANGUAGE:CXX>:-Wno-missing-field-initializers>)
endfunction()
