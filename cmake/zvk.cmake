# zvk_library(NAME [DEPS ...]): a static library of every .cpp in the calling folder
# (sub-folders included), excluding entry points named *_main.cpp.
function(zvk_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  list(FILTER sources EXCLUDE REGEX ".*_main\\.cpp$")
  add_library(${name} STATIC ${sources})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
endfunction()

# zvk_link_whole(PROGRAM LIB ...): links each LIB into PROGRAM whole, once (a file whose only job is
# a static self-registration has no symbol anyone references); the ordinary archive links of the
# libraries' own dependencies come after and add nothing twice.
function(zvk_link_whole program)
  target_link_libraries(${program} PRIVATE ${ARGN})
  list(TRANSFORM ARGN REPLACE "(.+)" "$<TARGET_FILE:\\1>" OUTPUT_VARIABLE archives)
  list(JOIN archives " " archives)
  target_link_options(${program} PRIVATE "SHELL:-Wl,--whole-archive ${archives} -Wl,--no-whole-archive")
endfunction()

# zvk_test(FOLDER [DEPS ...]): one GoogleTest binary of every .cpp in tests/FOLDER.
function(zvk_test folder)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${folder}_tests ${sources})
  target_link_libraries(${folder}_tests PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main Threads::Threads)
  # Tests find the source tree, the build tree and the data tool through these.
  target_compile_definitions(${folder}_tests PRIVATE
    ZVK_SOURCE_DIR="${CMAKE_SOURCE_DIR}" ZVK_BINARY_DIR="${CMAKE_BINARY_DIR}" ZVK_TOOL_PATH="$<TARGET_FILE:zvktool>" ZVK_GAME_PATH="$<TARGET_FILE:zvk>")
  add_dependencies(${folder}_tests zvktool zvk content)
  gtest_discover_tests(${folder}_tests WORKING_DIRECTORY ${CMAKE_BINARY_DIR} DISCOVERY_TIMEOUT 60)
endfunction()
