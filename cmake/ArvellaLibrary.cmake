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

# One test program per test folder, registered with CTest case by case. Tests run on the simulated
# platform; scripts/test also selects the offscreen Qt platform for the whole run.
function(arvella_folder_tests target)
  cmake_parse_arguments(ARG "RECURSIVE" "" "LINKS;EXCLUDE" ${ARGN})
  arvella_folder_sources(sources "*.cpp" "${ARG_RECURSIVE}" ${ARG_EXCLUDE})
  if(NOT sources)
    return()
  endif()
  add_executable(${target} ${sources})
  target_link_libraries(${target} PRIVATE ${ARG_LINKS} GTest::gtest GTest::gtest_main GTest::gmock)
  target_compile_definitions(${target} PRIVATE ARVELLA_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}/data"
    ARVELLA_TEST_SUPPORT="${PROJECT_SOURCE_DIR}/tests/support")
  gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 TEST_PREFIX "${target}."
    PROPERTIES ENVIRONMENT "ARVELLA_PLATFORM=sim")
endfunction()
