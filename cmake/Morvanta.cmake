# Flags shared by every target of our own, and the helpers that define libraries and tests.

add_library(morvanta_flags INTERFACE)
target_compile_options(morvanta_flags INTERFACE
  -Wall -Wextra -Wpedantic
  # Layer sampling, noise and the colour maths must give the same bits on every machine
  # and with any number of threads: no fused multiply-add contraction, no fast-math.
  -ffp-contract=off -fno-fast-math)
if(MORVANTA_WERROR)
  target_compile_options(morvanta_flags INTERFACE -Werror)
endif()
target_include_directories(morvanta_flags INTERFACE ${PROJECT_SOURCE_DIR}/src)

if(MORVANTA_SANITIZE)
  set(_san -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_compile_options(${_san})
  add_link_options(${_san})
endif()

# The fuzz build: every library is built with libFuzzer's coverage hooks and both sanitizers,
# so a target links the production code exactly as the editor does, only instrumented.
if(MORVANTA_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "MORVANTA_FUZZ needs clang (CC=clang CXX=clang++); scripts/fuzz sets it up")
  endif()
  set(_san -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_compile_options(-fsanitize=fuzzer-no-link ${_san})
  add_link_options(${_san})
endif()

find_package(Threads REQUIRED)
find_package(GTest REQUIRED)
include(GoogleTest)

# morvanta_add_test(<name> SOURCES ... LIBS ... [DISPLAY] [QT_MAIN])
#   One GoogleTest executable, each case registered with CTest. DISPLAY labels the cases
#   "display": they need an X server, and CTest runs each of them on a virtual display of its
#   own (tests/support/virtual-display), so that they can run side by side. Without QT_MAIN the
#   test links gtest_main; with it the sources bring their own main (to create a QApplication).
#
# A test program is built as a unity build: its sources are compiled a few at a time as one
# file, so GoogleTest, Qt and our headers are read and their templates made once per batch
# instead of once per test file (the test programs are most of what a build compiles). The
# sources of one program must therefore not define the same name twice, even in an anonymous
# namespace: a helper that two files need goes in a shared header, one that differs gets a name
# of its own.
function(morvanta_add_test name)
  cmake_parse_arguments(T "DISPLAY;QT_MAIN" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  set_target_properties(${name} PROPERTIES UNITY_BUILD ${MORVANTA_UNITY_TESTS})
  # GCC 12 warns of overlapping copies inside std::string's own assignment when it inlines the
  # standard library's code deeply enough, which a batch of test files makes it do (GCC bug
  # 105329); the warning stays on for the editor's code.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${name} PRIVATE -Wno-restrict)
  endif()
  target_link_libraries(${name} PRIVATE morvanta_flags ${T_LIBS} GTest::gtest GTest::gmock)
  if(NOT T_QT_MAIN)
    target_link_libraries(${name} PRIVATE GTest::gtest_main)
  endif()
  target_compile_definitions(${name} PRIVATE
    MORVANTA_FIXTURES="${PROJECT_SOURCE_DIR}/tests/fixtures")
  set(labels headless)
  if(T_DISPLAY)
    set(labels display)
    # CTest starts the program, to list its cases and to run each one, through the launcher.
    set_target_properties(${name} PROPERTIES
      CROSSCOMPILING_EMULATOR ${PROJECT_SOURCE_DIR}/tests/support/virtual-display)
  endif()
  # Listed for tests/support/run-suites, which runs whole suites (see CMakeLists.txt at the top).
  set_property(GLOBAL APPEND PROPERTY MORVANTA_TEST_PROGRAMS "${labels}\t$<TARGET_FILE:${name}>")
  # Discovery runs at test time (for the display label through the launcher, on a virtual
  # display), so listing the cases never needs a display at build time.
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS "${labels}" TIMEOUT 300)
endfunction()

# Qt for the windows of the editor and the feeders of the platform layer. Found here, at the top,
# so that every folder sees the same imported targets.
find_package(Qt6 REQUIRED COMPONENTS Core Gui Widgets Test)
