# zvk_library(NAME [DEPS ...]): a static library of every .cpp in the calling folder
# (sub-folders included), excluding entry points named *_main.cpp.
function(zvk_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  list(FILTER sources EXCLUDE REGEX ".*_main\\.cpp$")
  add_library(${name} STATIC ${sources})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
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
