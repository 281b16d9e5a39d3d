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
  # Listing the tests runs the program; under an emulator on a busy machine
  # that start alone can take a good part of a minute.
  set(discovery_timeout 60)
  if(CMAKE_CROSSCOMPILING)
    set(discovery_timeout 300)
  endif()
  gtest_discover_tests(test_${name} PROPERTIES LABELS ${name} ${registry_lock} DISCOVERY_TIMEOUT ${discovery_timeout})
endfunction()
