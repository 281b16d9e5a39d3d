include(CMakePackageConfigHelpers)

# Install components, one package each: "dev" (the libraries, headers, CMake
# package and pkg-config file), "data" (the message texts the library reads
# at run time) and "tool" (the orvaform tool with the pendant's pages).
install(TARGETS OrvaForm EXPORT OrvaFormTargets COMPONENT dev
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(DIRECTORY include/OrvaForm DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT dev)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/include/OrvaForm/Version.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/OrvaForm
        COMPONENT dev)
if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/data)
  install(DIRECTORY data/ DESTINATION ${CMAKE_INSTALL_DATADIR}/OrvaForm COMPONENT data)
endif()
# Installed packages name the simulator OrvaForm::Simulator, as the build tree does.
set_target_properties(OrvaFormSimulator PROPERTIES EXPORT_NAME Simulator)
if(ORVAFORM_SIM_SOURCES)
  install(TARGETS OrvaFormSimulator EXPORT OrvaFormTargets COMPONENT dev
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
  install(DIRECTORY simulator DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/OrvaForm COMPONENT dev
          FILES_MATCHING PATTERN "*.h")
else()
  install(TARGETS OrvaFormSimulator EXPORT OrvaFormTargets COMPONENT dev)
endif()

install(EXPORT OrvaFormTargets NAMESPACE OrvaForm:: DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/OrvaForm COMPONENT dev)
configure_package_config_file(cmake/OrvaFormConfig.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/OrvaFormConfig.cmake
  INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/OrvaForm)
# Before 1.0 a minor version may change the interface: find_package(OrvaForm
# 0.2) takes any 0.2.x and nothing else.
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/OrvaFormConfigVersion.cmake
  COMPATIBILITY SameMinorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/OrvaFormConfig.cmake ${CMAKE_CURRENT_BINARY_DIR}/OrvaFormConfigVersion.cmake
  ${CMAKE_CURRENT_SOURCE_DIR}/cmake/OrvaFormPlugins.cmake
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/OrvaForm COMPONENT dev)

# The prefix is found from the file's own place, so the package works from
# whatever prefix "cmake --install --prefix" puts it in.
file(RELATIVE_PATH ORVAFORM_PC_TO_PREFIX "/prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/prefix")
configure_file(cmake/orvaform.pc.in ${CMAKE_CURRENT_BINARY_DIR}/orvaform.pc @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/orvaform.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT dev)
