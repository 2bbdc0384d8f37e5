# Unity builds: the sources of a library or a test binary compile in batches, each batch one
# translation unit, generated in the build folder by cmake/unity_batches.py. A batch holds up to
# ZVK_UNITY_BATCH files of one folder, and never two files whose file-level names meet (their
# anonymous namespaces would clash). A file that still cannot share a translation unit is marked
# in the list file that makes its target, before the target is made, with
# set_source_files_properties(FILE PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON), and compiles on its
# own. ZVK_UNITY=OFF compiles every file on its own. The batches are made again whenever a source
# file changes, so a name added to a file moves it out of a batch where it would clash.
option(ZVK_UNITY "Compile libraries and test binaries in batches of files (unity build)" ON)
set(ZVK_UNITY_BATCH 8 CACHE STRING "Most source files in one unity batch")
find_package(Python3 REQUIRED COMPONENTS Interpreter)

# zvk_unity_sources(TARGET SOURCE ...): marks TARGET's sources for batching. The batched files
# stay among the target's sources, for editors, but compile only in their batch; the batches are
# made for every target at once by zvk_unity_finish.
set_property(GLOBAL PROPERTY ZVK_UNITY_LIST "")
function(zvk_unity_sources target)
  if(NOT ZVK_UNITY)
    return()
  endif()
  set(batched)
  foreach(source ${ARGN})
    get_source_file_property(skip ${source} SKIP_UNITY_BUILD_INCLUSION)
    if(NOT skip AND source MATCHES "\\.cpp$")
      list(APPEND batched ${source})
      set_property(GLOBAL APPEND_STRING PROPERTY ZVK_UNITY_LIST "${target}\t${CMAKE_CURRENT_BINARY_DIR}/unity\t${source}\n")
    endif()
  endforeach()
  set_source_files_properties(${batched} PROPERTIES HEADER_FILE_ONLY ON)
  set_property(GLOBAL APPEND PROPERTY ZVK_UNITY_DEPENDS ${batched})
endfunction()

function(zvk_unity_finish)
  get_property(list GLOBAL PROPERTY ZVK_UNITY_LIST)
  if(NOT list)
    return()
  endif()
  get_property(depends GLOBAL PROPERTY ZVK_UNITY_DEPENDS)
  file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/unity_list.txt CONTENT "${list}" @ONLY)
  execute_process(COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/cmake/unity_batches.py ${CMAKE_SOURCE_DIR}
                          ${ZVK_UNITY_BATCH} ${CMAKE_BINARY_DIR}/unity_list.txt
                  OUTPUT_VARIABLE batches RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "cmake/unity_batches.py failed")
  endif()
  string(STRIP "${batches}" batches)
  string(REPLACE "\n" ";" batches "${batches}")
  foreach(line ${batches})
    string(REPLACE "\t" ";" line "${line}")
    list(GET line 0 target)
    list(GET line 1 batch)
    target_sources(${target} PRIVATE ${batch})
  endforeach()
  set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${depends}
                                                             ${CMAKE_SOURCE_DIR}/cmake/unity_batches.py)
endfunction()

# zvk_library(NAME [EXCLUDE SUBFOLDER ...] [DEPS ...]): a static library of every .cpp in the
# calling folder (sub-folders included, but not the EXCLUDE ones, which are libraries of their
# own), excluding entry points named *_main.cpp.
function(zvk_library name)
  cmake_parse_arguments(ARG "" "" "EXCLUDE;DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  list(FILTER sources EXCLUDE REGEX ".*_main\\.cpp$")
  foreach(sub ${ARG_EXCLUDE})
    list(FILTER sources EXCLUDE REGEX "^${CMAKE_CURRENT_SOURCE_DIR}/${sub}/")
  endforeach()
  zvk_unity_sources(${name} ${sources})
  add_library(${name} STATIC ${sources})
  zvk_reuse_pch(${name} library)
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
endfunction()

# The test binaries' own code: not optimised (it compiles in half the time, and the code under test
# keeps its flags). In the sanitizer build it goes without UBSan's null, alignment and dynamic-type
# checks, which took two fifths of its compile time: GoogleTest's macros make a pointer access and
# a virtual call of every check. The libraries, the game's code, keep every check, as does ASan
# over the test code.
set(ZVK_TEST_OPTIONS -O0)
if(ZVK_SANITIZE)
  list(APPEND ZVK_TEST_OPTIONS -fno-sanitize=null,alignment,vptr)
endif()

# Precompiled headers: the libraries compile against one precompiled header of the standard headers
# most of their files include, and the test binaries against one of GoogleTest's and the same
# standard headers (GoogleTest is the largest part of what a test file parses). Each is compiled
# once, by the target library_pch or test_pch, which has nothing to wait for and the flags of the
# targets that reuse it (GCC uses a precompiled header only under the flags it was made with;
# -Winvalid-pch with -Werror stops the build when they differ). No project header goes in, so a
# unity batch's files meet no name of the project they would not meet without it. The compiler
# cache still serves these compiles: scripts/setup.sh sets the sloppiness it needs.
option(ZVK_PCH "Compile the libraries and test binaries against precompiled headers" ON)
set(ZVK_PCH_STANDARD <algorithm> <atomic> <cmath> <cstdio> <cstdlib> <cstring> <memory> <new> <string> <vector>)

# zvk_reuse_pch(TARGET KIND): TARGET compiles against the precompiled header of KIND ("library"
# or "test").
function(zvk_reuse_pch target kind)
  if(NOT ZVK_PCH)
    return()
  endif()
  if(NOT TARGET ${kind}_pch)
    file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/${kind}_pch.cpp
         CONTENT "// Makes the precompiled header of the @kind@ targets under their flags.\n" @ONLY)
    add_library(${kind}_pch OBJECT ${CMAKE_BINARY_DIR}/${kind}_pch.cpp)
    # SDL's -D_REENTRANT reaches every library and test binary through the platform layer.
    target_link_libraries(${kind}_pch PRIVATE PkgConfig::SDL2)
    if(kind STREQUAL "test")
      target_compile_options(test_pch PRIVATE ${ZVK_TEST_OPTIONS})
      target_link_libraries(test_pch PRIVATE GTest::gtest)
      target_precompile_headers(test_pch PRIVATE <gtest/gtest.h> ${ZVK_PCH_STANDARD})
    else()
      target_precompile_headers(${kind}_pch PRIVATE ${ZVK_PCH_STANDARD})
    endif()
  endif()
  target_precompile_headers(${target} REUSE_FROM ${kind}_pch)
endfunction()

# Each test binary runs as ZVK_TEST_SHARDS ctest tests, each a slice of its cases in one
# process (a sanitizer process takes about a quarter of a second to start, more than most
# tests take). A slice that hangs fails after ZVK_TEST_TIMEOUT seconds. Each slice leaves its
# cases' results in test-results/ of the build folder, where scripts/test finds the slowest.
set(ZVK_TEST_SHARDS 8 CACHE STRING "Slices each test binary is run in")
set(ZVK_TEST_TIMEOUT 300 CACHE STRING "Seconds one slice of a test binary may run")

# zvk_test(FOLDER [SHARDS N] [ALONE SUITE ...] [EXCLUDE SUBFOLDER ...] [DEPS ...]): one GoogleTest binary of every
# .cpp in tests/FOLDER (sub-folders included, but not the EXCLUDE ones, which have binaries of their
# own), named after the folder ("world/level" makes world_level_tests). Tests find the
# build's programs and data from the binary's own place (tests/build_paths.h): no path of the
# checkout is compiled in, so a clone in another folder reuses the compiler cache. Test code is
# compiled with ZVK_TEST_OPTIONS. An ALONE suite (one whose fixture records a long run once for all
# its cases) runs as a ctest test of its own, BINARY.SUITE, and the slices leave it out, so that its
# run is made once.
function(zvk_test folder)
  cmake_parse_arguments(ARG "" "SHARDS" "ALONE;EXCLUDE;DEPS" ${ARGN})
  # A binary with many slow cases (GL captures) is cut into more slices.
  set(shards ${ZVK_TEST_SHARDS})
  if(ARG_SHARDS)
    set(shards ${ARG_SHARDS})
  endif()
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp)
  foreach(sub ${ARG_EXCLUDE})
    list(FILTER sources EXCLUDE REGEX "^${CMAKE_CURRENT_SOURCE_DIR}/${folder}/${sub}/")
  endforeach()
  if(NOT sources)
    return()
  endif()
  string(REPLACE "/" "_" binary ${folder})
  set(binary ${binary}_tests)
  zvk_unity_sources(${binary} ${sources})
  add_executable(${binary} ${sources})
  target_compile_options(${binary} PRIVATE ${ZVK_TEST_OPTIONS})
  zvk_reuse_pch(${binary} test)
  target_link_libraries(${binary} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main Threads::Threads)
  add_dependencies(${binary} zvktool zvk content)
  math(EXPR last "${shards} - 1")
  set(alone_patterns "")
  foreach(suite ${ARG_ALONE})
    list(APPEND alone_patterns "${suite}.*")
    set(name ${binary}.${suite})
    add_test(NAME ${name} COMMAND ${binary} WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
    set_tests_properties(${name} PROPERTIES TIMEOUT ${ZVK_TEST_TIMEOUT} ENVIRONMENT
      "ZVK_SOURCE_DIR=${CMAKE_SOURCE_DIR};GTEST_FILTER=${suite}.*;GTEST_BRIEF=1;GTEST_OUTPUT=xml:${CMAKE_BINARY_DIR}/test-results/${name}.xml;LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/lsan.supp;LP_NUM_THREADS=0;ASAN_OPTIONS=intercept_tls_get_addr=0")
  endforeach()
  foreach(shard RANGE ${last})
    set(name ${binary}.${shard})
    add_test(NAME ${name} COMMAND ${binary} WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
    set(env ZVK_SOURCE_DIR=${CMAKE_SOURCE_DIR} GTEST_TOTAL_SHARDS=${shards} GTEST_SHARD_INDEX=${shard} GTEST_BRIEF=1
        GTEST_OUTPUT=xml:${CMAKE_BINARY_DIR}/test-results/${name}.xml
        LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/lsan.supp
        # Mesa's software rasteriser draws on the calling thread: its worker threads, ending while
        # the leak checker stops the process at exit, crashed the checker now and then.
        LP_NUM_THREADS=0
        # The leak checker walks the thread-local blocks of loaded libraries it saw handed out; an
        # entry of the GL driver's, stale by the exit-time check, crashed its tracer and hung the run.
        # Without that tracking the check scans static thread-locals only.
        ASAN_OPTIONS=intercept_tls_get_addr=0)
    if(alone_patterns)
      string(JOIN ":" alone_filter ${alone_patterns})
      list(APPEND env GTEST_FILTER=-${alone_filter})
    endif()
    set_tests_properties(${name} PROPERTIES TIMEOUT ${ZVK_TEST_TIMEOUT} ENVIRONMENT "${env}")
  endforeach()
endfunction()
