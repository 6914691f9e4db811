# ks_add_test(<name> SOURCES <files...> LIBS <targets...>)
# One GoogleTest executable, linked with the shared test main (which starts a
# QApplication on the offscreen platform), registered with CTest.
option(KS_UNITY_TESTS "Compile each test executable's files in batches (unity build)" ON)
set(KS_UNITY_TEST_BATCH 8 CACHE STRING "Test files compiled together in one batch")

# The session bus of every test (see ks_add_test), as an
# ENVIRONMENT_MODIFICATION entry; the tests registered with their own
# gtest_discover_tests call (those that start the program or a display) take
# it too.
set(KS_TEST_NO_SESSION_BUS "DBUS_SESSION_BUS_ADDRESS=set:unix:path=/dev/null/no-session-bus")

function(ks_add_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  # The files of a test executable share most of their templates (GoogleTest,
  # Qt, the parts under test); compiled together they instantiate and
  # optimise each of them once per batch instead of once per file.
  if(KS_UNITY_TESTS)
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${KS_UNITY_TEST_BATCH})
    # A fixture in a file's anonymous namespace is the base of its TEST
    # classes; in a batch that file is no longer the main file, which GCC
    # would warn about for every test.
    target_compile_options(${name} PRIVATE -Wno-subobject-linkage)
  endif()
  target_link_libraries(${name} PRIVATE ks_testmain ${T_LIBS})
  # Each test's time limit; the sanitizers make a test several times slower.
  set(timeout 300)
  if(KS_SANITIZE)
    ks_sanitize_test_options(${name} ${T_LIBS})
    set(timeout 1200)
  endif()
  # A session bus that refuses at once (/dev/null is no folder): without any
  # bus, libdbus forks to autolaunch one when the credential store is first
  # asked, and under the sanitizers that child can hang on an allocator lock
  # before it execs, and the test with it. No store answers either way; a
  # test that needs a bus starts its own. Nor does a test reach the session
  # bus of whoever runs it.
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 60
    # (A list does not survive gtest_discover_tests, hence two properties.)
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
               ENVIRONMENT_MODIFICATION "${KS_TEST_NO_SESSION_BUS}"
               TIMEOUT ${timeout})
endfunction()

# ks_add_bench(<name> [WIDGETS_MAIN] SOURCES <files...> LIBS <targets...>)
# WIDGETS_MAIN: the program's main is the shared one with an offscreen
# QApplication (bench/common/WidgetsBenchMain.cpp).
function(ks_add_bench name)
  cmake_parse_arguments(B "WIDGETS_MAIN" "" "SOURCES;LIBS" ${ARGN})
  if(B_WIDGETS_MAIN)
    list(APPEND B_SOURCES ${PROJECT_SOURCE_DIR}/bench/common/WidgetsBenchMain.cpp)
    list(APPEND B_LIBS Qt6::Widgets)
  endif()
  add_executable(${name} ${B_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/bench)
  target_link_libraries(${name} PRIVATE benchmark::benchmark ${B_LIBS})
endfunction()
