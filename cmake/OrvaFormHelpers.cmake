function(orvaform_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wno-unused-parameter)
endfunction()

# orvaform_add_test_suite(NAME) builds every tests/NAME/*.cpp into test_NAME,
# registered with CTest under the label NAME.
function(orvaform_add_test_suite name)
  file(GLOB suite_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${name}/*.cpp)
  if(NOT suite_sources)
    return()
  endif()
  add_executable(test_${name} ${suite_sources})
  target_link_libraries(test_${name} PRIVATE OrvaForm OrvaFormSimulator GTest::gtest GTest::gmock GTest::gtest_main)
  target_include_directories(test_${name} PRIVATE ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  target_compile_definitions(test_${name} PRIVATE
    ORVAFORM_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}/${name}/data"
    ORVAFORM_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  orvaform_warnings(test_${name})
  # On Windows the tool's runs put the user level into the current user's
  # registry: the command-line tests take turns.
  set(registry_lock)
  if(WIN32 AND name STREQUAL "cli")
    set(registry_lock RESOURCE_LOCK windows_registry)
  endif()
  # Under an emulator (Wine) a program starts slowly while the build keeps
  # every core busy: the test lists are taken when the tests run.
  set(discovery DISCOVERY_TIMEOUT 60)
  if(CMAKE_CROSSCOMPILING_EMULATOR)
    set(discovery DISCOVERY_TIMEOUT 300 DISCOVERY_MODE PRE_TEST)
  endif()
  gtest_discover_tests(test_${name} PROPERTIES LABELS ${name} ${registry_lock} ${discovery})
endfunction()

# The functions a package's own project uses, here for the in-tree examples.
include(${CMAKE_CURRENT_LIST_DIR}/OrvaFormPlugins.cmake)
