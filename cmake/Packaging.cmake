# What `cmake --install` puts where (GNUInstallDirs), the CMake packages
# KOLVEPreview and KOLVEParser, the pkg-config files, and the Debian packages
# CPack builds from the same install rules.
include(CMakePackageConfigHelpers)

set(KOLVE_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake)

# Components: one runtime package per library, one development package, the
# tools.
install(TARGETS KOLVEPreview EXPORT KOLVEPreviewTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT preview NAMELINK_COMPONENT development
  FILE_SET HEADERS DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT development)
install(TARGETS KOLVEParser ZorvatData EXPORT KOLVEParserTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT parser NAMELINK_COMPONENT development
  FILE_SET HEADERS DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT development)
foreach(tool kolve-import kolve-report usagelog-gen)
  if(TARGET ${tool})
    install(TARGETS ${tool} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT tools)
  endif()
endforeach()

# kolve_config_package(<package> <requirement lines>)
function(kolve_config_package package dependencies)
  set(KOLVE_PACKAGE ${package})
  set(KOLVE_PACKAGE_DEPENDENCIES "${dependencies}")
  configure_package_config_file(${CMAKE_SOURCE_DIR}/cmake/packages/Config.cmake.in
    ${CMAKE_BINARY_DIR}/packages/${package}Config.cmake
    INSTALL_DESTINATION ${KOLVE_CMAKE_DIR}/${package})
  write_basic_package_version_file(${CMAKE_BINARY_DIR}/packages/${package}ConfigVersion.cmake
    VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
  install(EXPORT ${package}Targets NAMESPACE KOLVE:: DESTINATION ${KOLVE_CMAKE_DIR}/${package}
          COMPONENT development)
  install(FILES ${CMAKE_BINARY_DIR}/packages/${package}Config.cmake
                ${CMAKE_BINARY_DIR}/packages/${package}ConfigVersion.cmake
          DESTINATION ${KOLVE_CMAKE_DIR}/${package} COMPONENT development)
endfunction()

kolve_config_package(KOLVEPreview "find_dependency(Qt6 COMPONENTS Core)")
# The parser's public headers need nothing beyond the standard library.
kolve_config_package(KOLVEParser "")

# pkg-config: the prefix is found from where the file lies, so an install
# under another prefix (cmake --install --prefix, a Debian package) is right.
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
  set(KOLVE_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
else()
  set(KOLVE_PC_PREFIX "\${pcfiledir}/..")
  string(REGEX MATCHALL "[^/]+" libdir_parts "${CMAKE_INSTALL_LIBDIR}")
  foreach(part IN LISTS libdir_parts)
    string(APPEND KOLVE_PC_PREFIX "/..")
  endforeach()
endif()
foreach(pc kolve-preview kolve-parser)
  configure_file(${CMAKE_SOURCE_DIR}/cmake/packages/${pc}.pc.in ${CMAKE_BINARY_DIR}/packages/${pc}.pc
                 @ONLY)
  install(FILES ${CMAKE_BINARY_DIR}/packages/${pc}.pc
          DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT development)
endforeach()

# Debian packages: cpack -G DEB in the build folder.
set(CPACK_PACKAGE_NAME kolve)
set(CPACK_PACKAGE_VENDOR "KOLVE")
set(CPACK_PACKAGE_CONTACT "KOLVE developers <kolve@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL preview parser development tools)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION libs)
# The libraries' own dependencies, found by dpkg-shlibdeps; the packages of
# this build depend on each other by name.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PREVIEW_PACKAGE_NAME libkolvepreview${PROJECT_VERSION_MAJOR})
set(CPACK_DEBIAN_PARSER_PACKAGE_NAME libkolveparser${PROJECT_VERSION_MAJOR})
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME libkolve-dev)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_TOOLS_PACKAGE_NAME kolve-tools)
set(CPACK_DEBIAN_TOOLS_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
set(CPACK_COMPONENT_DEVELOPMENT_DEPENDS preview parser)
set(CPACK_COMPONENT_TOOLS_DEPENDS preview parser)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS "qt6-base-dev")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_LIBRARY_OUTPUT_DIRECTORY})
set(CPACK_COMPONENT_PREVIEW_DESCRIPTION "Grid report preview and printing (libKOLVEPreview)")
set(CPACK_COMPONENT_PARSER_DESCRIPTION
    "Usage-log import into a report database (libKOLVEParser, libZorvatData)")
set(CPACK_COMPONENT_DEVELOPMENT_DESCRIPTION
    "Headers, CMake packages and pkg-config files of the KOLVE libraries")
set(CPACK_COMPONENT_TOOLS_DESCRIPTION "kolve-import, kolve-report and usagelog-gen")
include(CPack)
