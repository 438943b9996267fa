# AddressSanitizer and UndefinedBehaviorSanitizer.
#
# With TARVONI_SANITIZE on, the engine, the plug-ins and the simulated host
# are built a second time, instrumented, beside the plain build, and every
# test program is linked a second time against them (tests/CMakeLists.txt).
# The tests' own objects are compiled once and shared by both programs: they
# are not instrumented, but everything they hand the engine is checked where
# the engine touches it, since heap blocks carry their guard zones whoever
# allocated them.
# GCC leaves float-cast-overflow out of "undefined": it is named, since a
# number read from a file converted to an integer type that cannot hold it
# is the undefined behaviour hostile input reaches most easily.
set(TARVONI_SANITIZER_FLAGS -fsanitize=address,undefined,float-cast-overflow -fno-omit-frame-pointer
    -fno-sanitize-recover=undefined,float-cast-overflow)

# Instruments a library of the second build. It is optimised lightly (-O1,
# the level the sanitizers' own documentation suggests for reasonable
# speed with exact reports), and assertions stay on.
function(tarvoni_instrument target)
  target_compile_options(${target} PRIVATE ${TARVONI_SANITIZER_FLAGS} -O1 -UNDEBUG)
  target_link_options(${target} INTERFACE ${TARVONI_SANITIZER_FLAGS})
endfunction()

# Links a program or plug-in against the sanitizer runtimes. A test program
# starts anew for each shard; instrumented globals give a position-
# independent program millions of start-up relocations (over a second per
# start), linked at fixed addresses it has almost none.
function(tarvoni_link_instrumented target)
  target_link_options(${target} PRIVATE ${TARVONI_SANITIZER_FLAGS}
    $<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:-no-pie>)
endfunction()
