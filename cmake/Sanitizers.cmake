if(TARVONI_SANITIZE)
  set(_san -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_compile_options(${_san})
  add_link_options(${_san})
  # Each test starts its program anew. Instrumented globals give a
  # position-independent program millions of start-up relocations (over a
  # second per start); linked at fixed addresses it has almost none.
  add_link_options($<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:-no-pie>)
endif()
