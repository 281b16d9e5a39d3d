# Building technology packages as plug-ins and keeping recorded sessions as
# tests; installed with the OrvaForm CMake package.
#
#   find_package(OrvaForm REQUIRED)
#   orvaform_add_package(dispenser SOURCES dispenser.cpp)
#   enable_testing()
#   orvaform_add_replay_test(dispenser_session SESSION tests/first.session
#                            PROGRAMS programs PACKAGES $<TARGET_FILE_DIR:dispenser>)

# orvaform_add_package(NAME SOURCES file... [OUTPUT_DIRECTORY dir])
# A shared library NAME.so (NAME.dll on Windows) that the pendant and the
# replay load. Only the symbol ORVAFORM_PACKAGE writes is exported; the
# library's own code is linked in and kept hidden, so two packages never
# bind to each other's copy.
function(orvaform_add_package name)
  cmake_parse_arguments(arg "" "OUTPUT_DIRECTORY" "SOURCES" ${ARGN})
  if(NOT arg_SOURCES)
    message(FATAL_ERROR "orvaform_add_package(${name}): no SOURCES given")
  endif()
  add_library(${name} MODULE ${arg_SOURCES})
  target_link_libraries(${name} PRIVATE OrvaForm::OrvaForm)
  target_compile_features(${name} PRIVATE cxx_std_20)
  set_target_properties(${name} PROPERTIES
    PREFIX ""
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    POSITION_INDEPENDENT_CODE ON)
  if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
    target_link_options(${name} PRIVATE -Wl,--exclude-libs,ALL -Wl,--no-undefined)
  endif()
  if(MINGW)
    # The plug-in carries the compiler's runtime and threads, so it loads
    # beside any host without further DLLs.
    target_link_options(${name} PRIVATE -static)
  endif()
  if(arg_OUTPUT_DIRECTORY)
    set_target_properties(${name} PROPERTIES
      LIBRARY_OUTPUT_DIRECTORY ${arg_OUTPUT_DIRECTORY}
      RUNTIME_OUTPUT_DIRECTORY ${arg_OUTPUT_DIRECTORY})
  endif()
endfunction()

# orvaform_add_replay_test(NAME SESSION file PROGRAMS dir PACKAGES dir...
#                          [TOOL program] [LABELS label...])
# A CTest test that replays a session recorded with "orvaform pendant
# --record" on a fresh virtual cell and fails with the differences. TOOL is
# the orvaform tool (default: the one of this build or of the installed
# package).
function(orvaform_add_replay_test name)
  cmake_parse_arguments(arg "" "SESSION;PROGRAMS;TOOL" "PACKAGES;LABELS" ${ARGN})
  if(NOT arg_SESSION OR NOT arg_PROGRAMS)
    message(FATAL_ERROR "orvaform_add_replay_test(${name}): SESSION and PROGRAMS are needed")
  endif()
  set(tool "${arg_TOOL}")
  if(NOT tool)
    if(TARGET orvaform)
      set(tool orvaform)  # the target: a cross build runs it through its emulator
    elseif(OrvaForm_TOOL)
      set(tool "${OrvaForm_TOOL}")
    else()
      message(FATAL_ERROR "orvaform_add_replay_test(${name}): no orvaform tool; give TOOL")
    endif()
  endif()
  get_filename_component(session "${arg_SESSION}" ABSOLUTE)
  get_filename_component(programs "${arg_PROGRAMS}" ABSOLUTE)
  set(packages)
  foreach(folder IN LISTS arg_PACKAGES)
    if(NOT folder MATCHES "^\\$<")
      get_filename_component(folder "${folder}" ABSOLUTE)
    endif()
    list(APPEND packages --packages "${folder}")
  endforeach()
  add_test(NAME ${name} COMMAND ${tool} replay "${session}" --programs "${programs}" ${packages})
  if(arg_LABELS)
    set_tests_properties(${name} PROPERTIES LABELS "${arg_LABELS}")
  endif()
endfunction()
