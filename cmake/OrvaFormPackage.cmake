# Packages of the installed files (cpack, or cpack --preset package):
# on Linux three Debian packages, one per install component,
#   orvaform-dev   the libraries, headers, CMake package and pkg-config file
#   orvaform-data  the message texts the library reads at run time
#   orvaform       the orvaform tool with the pendant's pages
# and on Windows one zip of the cross-built libraries and tool.
set(CPACK_PACKAGE_NAME orvaform)
set(CPACK_PACKAGE_VENDOR "OrvaForm project")
set(CPACK_PACKAGE_CONTACT "OrvaForm maintainers <maintainers@orvaform.example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
set(CPACK_STRIP_FILES ON)
set(CPACK_COMPONENTS_ALL dev data tool)

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME orvaform-${PROJECT_VERSION}-windows-x86_64)
  set(CPACK_ARCHIVE_COMPONENT_INSTALL OFF)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEB_COMPONENT_INSTALL ON)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION devel)
  set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://orvaform.example.org")
  set(version_dep "(= ${PROJECT_VERSION})")

  set(CPACK_DEBIAN_DEV_PACKAGE_NAME orvaform-dev)
  set(CPACK_COMPONENT_DEV_DESCRIPTION
      "OrvaForm development files\nThe static libraries (the library and its virtual robot cell), headers, CMake package\nand pkg-config file for writing technology packages.")
  # What the CMake package and pkg-config file ask for.
  set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS "orvaform-data ${version_dep}, libutf8proc-dev, libpugixml-dev, libeigen3-dev")

  set(CPACK_DEBIAN_DATA_PACKAGE_NAME orvaform-data)
  set(CPACK_DEBIAN_DATA_PACKAGE_ARCHITECTURE all)
  set(CPACK_COMPONENT_DATA_DESCRIPTION "OrvaForm message texts\nThe operator texts the OrvaForm library shows, by module.")

  set(CPACK_DEBIAN_TOOL_PACKAGE_NAME orvaform)
  set(CPACK_DEBIAN_TOOL_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_TOOL_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_TOOL_PACKAGE_DEPENDS "orvaform-data ${version_dep}")
  set(CPACK_COMPONENT_TOOL_DESCRIPTION
      "OrvaForm workbench\nThe orvaform tool: designs and checks inline forms, runs touch-ups on the virtual\ncell and serves the virtual teach pendant.")
endif()

include(CPack)
