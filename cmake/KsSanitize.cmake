# -DKS_SANITIZE=ON builds every target of the project (libraries, the program,
# tests, benchmarks) with AddressSanitizer and UndefinedBehaviorSanitizer.
# tools/sanitize.sh configures such a build in build/sanitize and runs the suite
# in it. Undefined behaviour stops the program (no recovery), so that a test
# that meets it fails instead of printing a line nobody reads.
option(KS_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)

set(KS_SANITIZE_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=undefined
    -fno-omit-frame-pointer)

if(KS_SANITIZE)
  add_compile_options(${KS_SANITIZE_FLAGS})
  add_link_options(-fsanitize=address,undefined)
endif()

# The libFuzzer targets (clang only): -DKS_FUZZ=ON -DCMAKE_CXX_COMPILER=clang++.
option(KS_FUZZ "Build the libFuzzer targets (needs clang)" OFF)

# ks_add_fuzz(<name> SOURCES <files...> LIBS <targets...>): one libFuzzer
# executable. Every project library it links, directly or through another,
# gets the fuzzer's coverage and the sanitizers too (at the end of the
# configuration, see ks_fuzz_instrument), so the fuzzer sees the branches of
# every layer it drives and a fault in any of them is caught where it happens.
function(ks_add_fuzz name)
  cmake_parse_arguments(F "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${F_SOURCES})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(${name} PRIVATE ${F_LIBS})
  set_property(GLOBAL APPEND PROPERTY KS_FUZZ_TARGETS ${name})
endfunction()

# Called once at the end of the top-level CMakeLists, before ks_apply_pch: an
# instrumented library no longer matches the shared precompiled headers and
# keeps to its own compile.
function(ks_fuzz_instrument)
  get_property(fuzzers GLOBAL PROPERTY KS_FUZZ_TARGETS)
  foreach(fuzz IN LISTS fuzzers)
    set(closure "")
    _ks_link_closure(${fuzz} closure)
    foreach(lib IN LISTS closure)
      if(NOT TARGET ${lib} OR NOT lib MATCHES "^ks_")
        continue()
      endif()
      get_target_property(type ${lib} TYPE)
      get_target_property(done ${lib} KS_FUZZ_INSTRUMENTED)
      if(type MATCHES "^(STATIC_LIBRARY|OBJECT_LIBRARY)$" AND NOT done)
        target_compile_options(${lib} PRIVATE -fsanitize=fuzzer-no-link,address,undefined)
        target_link_options(${lib} INTERFACE -fsanitize=address,undefined)
        set_target_properties(${lib} PROPERTIES KS_FUZZ_INSTRUMENTED ON)
      endif()
    endforeach()
  endforeach()
endfunction()
