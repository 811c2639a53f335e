# The sources of a folder target: every file matching pattern beside this folder's CMakeLists.txt;
# with RECURSIVE also those in its sub-folders, except the sub-folders named in EXCLUDE (which have
# targets of their own).
function(arvella_folder_sources out pattern recursive)
  if(recursive)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${pattern})
    foreach(excluded IN LISTS ARGN)
      list(FILTER found EXCLUDE REGEX "^${CMAKE_CURRENT_SOURCE_DIR}/${excluded}/")
    endforeach()
  else()
    file(GLOB found CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${pattern})
  endif()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# One static library per source folder: every .cpp beside this folder's CMakeLists.txt goes into the
# library (with RECURSIVE, those of its sub-folders too, except the EXCLUDE ones). A folder with
# headers only becomes an interface library.
function(arvella_folder_library target)
  cmake_parse_arguments(ARG "RECURSIVE" "" "LINKS;EXCLUDE" ${ARGN})
  arvella_folder_sources(sources "*.cpp" "${ARG_RECURSIVE}" ${ARG_EXCLUDE})
  arvella_folder_sources(headers "*.h" "${ARG_RECURSIVE}" ${ARG_EXCLUDE})
  if(sources)
    add_library(${target} STATIC ${sources} ${headers})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${target} PUBLIC ${ARG_LINKS})
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${target} INTERFACE ${ARG_LINKS})
  endif()
endfunction()

# Seconds one GoogleTest suite may take under CTest; the slowest take a few seconds with the
# sanitizers, so this leaves room for a slow, busy machine.
set(ARVELLA_TEST_SUITE_TIMEOUT 300 CACHE STRING "Seconds one test suite may run under CTest")

# One test program per test folder, registered with CTest suite by suite when the tests run (see
# cmake/ArvellaTestSuites.cmake). Tests run on the simulated platform; scripts/test also selects the
# offscreen Qt platform for the whole run.
function(arvella_folder_tests target)
  cmake_parse_arguments(ARG "RECURSIVE" "" "LINKS;EXCLUDE" ${ARGN})
  arvella_folder_sources(sources "*.cpp" "${ARG_RECURSIVE}" ${ARG_EXCLUDE})
  if(NOT sources)
    return()
  endif()
  add_executable(${target} ${sources})
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${target} PRIVATE ${ARG_LINKS} GTest::gtest GTest::gtest_main GTest::gmock)
  target_compile_definitions(${target} PRIVATE ARVELLA_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}/data"
    ARVELLA_TEST_SUPPORT="${PROJECT_SOURCE_DIR}/tests/support" ARVELLA_SOURCE_DIR="${PROJECT_SOURCE_DIR}")

  set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_include.cmake")
  file(GENERATE OUTPUT "${include_file}" CONTENT
"include(\"${PROJECT_SOURCE_DIR}/cmake/ArvellaTestSuites.cmake\")
arvella_add_test_suites(NAME ${target}
  PROGRAM \"$<TARGET_FILE:${target}>\"
  WORKING_DIRECTORY \"${CMAKE_CURRENT_BINARY_DIR}\"
  ENVIRONMENT ARVELLA_PLATFORM=sim
  TIMEOUT ${ARVELLA_TEST_SUITE_TIMEOUT}
  LIST_TIMEOUT 60
  CMAKE \"${CMAKE_COMMAND}\")
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()
