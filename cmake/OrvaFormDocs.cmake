# The API reference: cmake --build <build> --target docs writes
# <build>/docs/html/index.html. ORVAFORM_DOCS_WARN_AS_ERROR=ON (the test
# command) fails the target on any warning, such as an undocumented public
# declaration; the warnings are printed with file and line.
find_package(Doxygen QUIET)
find_package(Python3 QUIET COMPONENTS Interpreter)
option(ORVAFORM_DOCS_WARN_AS_ERROR "A warning of the API reference fails its build" OFF)
if(DOXYGEN_FOUND AND Python3_Interpreter_FOUND)
  set(ORVAFORM_DOCS_DIR ${CMAKE_CURRENT_BINARY_DIR}/docs)
  set(ORVAFORM_DOCS_HAVE_DOT NO)
  if(DOXYGEN_DOT_FOUND)
    set(ORVAFORM_DOCS_HAVE_DOT YES)
  endif()
  if(ORVAFORM_DOCS_WARN_AS_ERROR)
    set(ORVAFORM_DOCS_WARN_AS_ERROR FAIL_ON_WARNINGS)
  else()
    set(ORVAFORM_DOCS_WARN_AS_ERROR NO)
  endif()
  configure_file(docs/reference/Doxyfile.in ${ORVAFORM_DOCS_DIR}/Doxyfile @ONLY)
  add_custom_target(docs
    COMMAND ${CMAKE_COMMAND} -E make_directory ${ORVAFORM_DOCS_DIR}
    COMMAND ${DOXYGEN_EXECUTABLE} ${ORVAFORM_DOCS_DIR}/Doxyfile
    WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
    COMMENT "API reference in ${ORVAFORM_DOCS_DIR}/html"
    VERBATIM)
  set_property(TARGET docs APPEND PROPERTY ADDITIONAL_CLEAN_FILES ${ORVAFORM_DOCS_DIR}/html)
else()
  message(STATUS "OrvaForm: doxygen or python3 not found, no docs target")
endif()
