# What `cmake --install` puts where (GNUInstallDirs), the CMake packages
# KOLVEPreview, KOLVEParser and ZorvatData, the pkg-config files, and the
# Debian packages CPack builds from the same install rules.
include(CMakePackageConfigHelpers)

set(KOLVE_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake)
set(KOLVE_PACKAGES_DIR ${PROJECT_BINARY_DIR}/packages)
# Docs and examples, in a prefix install as in the kolve-doc package.
set(KOLVE_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/kolve-doc)

# Components, one per Debian package: each library's runtime (<lib>) and
# development files (<lib>_dev), the tools, the docs. Manual pages and shell
# completion of the tools go in `tools` too.
install(TARGETS KOLVEPreview EXPORT KOLVEPreviewTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT preview NAMELINK_COMPONENT preview_dev
  FILE_SET HEADERS DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT preview_dev)
install(TARGETS KOLVEParser EXPORT KOLVEParserTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT parser NAMELINK_COMPONENT parser_dev
  FILE_SET HEADERS DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT parser_dev)
install(TARGETS ZorvatData EXPORT ZorvatDataTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT data NAMELINK_COMPONENT data_dev
  FILE_SET HEADERS DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT data_dev)
install(TARGETS kolve-import kolve-report usagelog-gen
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT tools)

# kolve_config_package(<package> <component> <requirement lines>)
function(kolve_config_package package component dependencies)
  set(KOLVE_PACKAGE ${package})
  set(KOLVE_PACKAGE_DEPENDENCIES "${dependencies}")
  configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/packages/Config.cmake.in
    ${KOLVE_PACKAGES_DIR}/${package}Config.cmake
    INSTALL_DESTINATION ${KOLVE_CMAKE_DIR}/${package})
  write_basic_package_version_file(${KOLVE_PACKAGES_DIR}/${package}ConfigVersion.cmake
    VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
  install(EXPORT ${package}Targets NAMESPACE KOLVE:: DESTINATION ${KOLVE_CMAKE_DIR}/${package}
          COMPONENT ${component})
  install(FILES ${KOLVE_PACKAGES_DIR}/${package}Config.cmake
                ${KOLVE_PACKAGES_DIR}/${package}ConfigVersion.cmake
          DESTINATION ${KOLVE_CMAKE_DIR}/${package} COMPONENT ${component})
endfunction()

kolve_config_package(KOLVEPreview preview_dev "find_dependency(Qt6 COMPONENTS Core)")
# The parser's public headers need the data library's and the standard
# library; the data library's package lies beside this one.
kolve_config_package(KOLVEParser parser_dev
  "find_dependency(ZorvatData ${PROJECT_VERSION} CONFIG HINTS \"\${CMAKE_CURRENT_LIST_DIR}/..\")")
kolve_config_package(ZorvatData data_dev "")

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
foreach(pc kolve-preview:preview_dev kolve-parser:parser_dev zorvat-data:data_dev)
  string(REPLACE ":" ";" pc "${pc}")
  list(GET pc 0 name)
  list(GET pc 1 component)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/packages/${name}.pc.in ${KOLVE_PACKAGES_DIR}/${name}.pc
                 @ONLY)
  install(FILES ${KOLVE_PACKAGES_DIR}/${name}.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig
          COMPONENT ${component})
endforeach()

# Docs and the examples (the installed-tree hosts; the subproject host needs
# the source tree).
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${KOLVE_DOC_DIR} COMPONENT doc)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/ DESTINATION ${KOLVE_DOC_DIR}/docs COMPONENT doc)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/ DESTINATION ${KOLVE_DOC_DIR}/examples
        COMPONENT doc PATTERN subproject EXCLUDE)
# A prefix install carries the licence and the changes; a Debian package has
# them as its copyright file and changelog instead.
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/CHANGELOG.md
        DESTINATION ${KOLVE_DOC_DIR} COMPONENT license)

if(NOT PROJECT_IS_TOP_LEVEL)
  # The host's CPack, if any, is its own.
  return()
endif()

# Debian packages: cpack -G DEB in a build folder configured with
# CMAKE_INSTALL_PREFIX=/usr (tools/package-ci).
set(KOLVE_PACKAGE_MAINTAINER "The KOLVE developers <maintainers@kolve.example>"
    CACHE STRING "Maintainer field of the Debian packages: Name <address>")
set(KOLVE_DEB_RELEASE 1 CACHE STRING "Debian revision of the packages")
set(KOLVE_DEB_VERSION ${PROJECT_VERSION}-${KOLVE_DEB_RELEASE})
# The date of the release in CHANGELOG.md, so that a rebuild makes the same
# changelog.
set(KOLVE_RELEASE_DATE "Sat, 02 Jan 2027 00:00:00 +0000")

set(KOLVE_DEB_COMPONENTS preview parser data preview_dev parser_dev data_dev tools doc)
set(CPACK_DEBIAN_PREVIEW_PACKAGE_NAME libkolvepreview${PROJECT_VERSION_MAJOR})
set(CPACK_DEBIAN_PARSER_PACKAGE_NAME libkolveparser${PROJECT_VERSION_MAJOR})
set(CPACK_DEBIAN_DATA_PACKAGE_NAME libzorvatdata${PROJECT_VERSION_MAJOR})
set(CPACK_DEBIAN_PREVIEW_DEV_PACKAGE_NAME libkolvepreview-dev)
set(CPACK_DEBIAN_PARSER_DEV_PACKAGE_NAME libkolveparser-dev)
set(CPACK_DEBIAN_DATA_DEV_PACKAGE_NAME libzorvatdata-dev)
set(CPACK_DEBIAN_TOOLS_PACKAGE_NAME kolve-tools)
set(CPACK_DEBIAN_DOC_PACKAGE_NAME kolve-doc)

# Every package carries, in its own doc folder, the copyright file and both
# changelogs. Only component installs (CPack's) put them there.
find_program(KOLVE_GZIP gzip REQUIRED)
set(debian_dir ${PROJECT_BINARY_DIR}/debian)
configure_file(${PROJECT_SOURCE_DIR}/cmake/debian/changelog.Debian.in ${debian_dir}/changelog.Debian
               @ONLY)
add_custom_command(OUTPUT ${debian_dir}/changelog.Debian.gz ${debian_dir}/changelog.gz
  COMMAND ${KOLVE_GZIP} -9 -n -c ${debian_dir}/changelog.Debian > ${debian_dir}/changelog.Debian.gz
  COMMAND ${KOLVE_GZIP} -9 -n -c ${PROJECT_SOURCE_DIR}/CHANGELOG.md > ${debian_dir}/changelog.gz
  DEPENDS ${debian_dir}/changelog.Debian ${PROJECT_SOURCE_DIR}/CHANGELOG.md VERBATIM)
add_custom_target(kolve_debian_changelogs ALL
                  DEPENDS ${debian_dir}/changelog.Debian.gz ${debian_dir}/changelog.gz)
foreach(component IN LISTS KOLVE_DEB_COMPONENTS)
  string(TOUPPER ${component} upper)
  install(FILES ${PROJECT_SOURCE_DIR}/cmake/debian/copyright ${debian_dir}/changelog.Debian.gz
                ${debian_dir}/changelog.gz
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${CPACK_DEBIAN_${upper}_PACKAGE_NAME}
          COMPONENT ${component} EXCLUDE_FROM_ALL)
endforeach()

set(CPACK_PACKAGE_NAME kolve)
set(CPACK_PACKAGE_VENDOR "The KOLVE developers")
set(CPACK_PACKAGE_CONTACT "${KOLVE_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${KOLVE_PACKAGE_MAINTAINER}")
# CPack's own default: with any other summary, CPack would put the same
# first line on every package.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${CMAKE_PROJECT_NAME} built using CMake")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_DEBIAN_PACKAGE_RELEASE ${KOLVE_DEB_RELEASE})
set(CPACK_DEBIAN_PACKAGE_SOURCE kolve)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL ${KOLVE_DEB_COMPONENTS})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Binaries stripped, their debug symbols in -dbgsym packages (.ddeb).
set(CPACK_DEBIAN_DEBUGINFO_PACKAGE ON)
# Dependencies on system libraries from dpkg-shlibdeps; the packages of this
# build depend on each other by name and version.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_LIBRARY_OUTPUT_DIRECTORY})
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# A host's package depends on the library version that brought the newest
# symbol it uses (the symbols file, cmake/debian/<package>.symbols); tools
# that read only shlibs ask for this version or later within the major one.
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
foreach(lib PREVIEW PARSER DATA)
  set(package ${CPACK_DEBIAN_${lib}_PACKAGE_NAME})
  # CPack names a control file after its file, so each goes in a folder of
  # its own.
  configure_file(${PROJECT_SOURCE_DIR}/cmake/debian/${package}.symbols ${debian_dir}/${package}/symbols
                 COPYONLY)
  set(CPACK_DEBIAN_${lib}_PACKAGE_SECTION libs)
  set(CPACK_DEBIAN_${lib}_PACKAGE_MULTIARCH same)
  set(CPACK_DEBIAN_${lib}_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/cmake/debian/triggers
                                                ${debian_dir}/${package}/symbols)
  set(CPACK_DEBIAN_${lib}_DEV_PACKAGE_SECTION libdevel)
endforeach()
set(CPACK_DEBIAN_TOOLS_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_DOC_PACKAGE_SECTION doc)
set(CPACK_DEBIAN_DOC_PACKAGE_ARCHITECTURE all)

set(CPACK_COMPONENT_PREVIEW_DEV_DEPENDS preview)
set(CPACK_COMPONENT_PARSER_DEPENDS data)
set(CPACK_COMPONENT_PARSER_DEV_DEPENDS parser data_dev)
set(CPACK_COMPONENT_DATA_DEV_DEPENDS data)
set(CPACK_COMPONENT_TOOLS_DEPENDS preview parser data)
# The preview's headers and CMake package need QtCore's.
set(CPACK_DEBIAN_PREVIEW_DEV_PACKAGE_DEPENDS "qt6-base-dev")

set(CPACK_DEBIAN_PREVIEW_DESCRIPTION "grid report preview and printing library
libKOLVEPreview prints and previews a tabular report held in a grid control:
pagination by rows and column bands with repeated headings, a header block,
page numbers, a modal preview window and printing to CUPS queues or PDF
files. A reporting host loads it into its own process.
.
This package holds the shared library.")
set(CPACK_DEBIAN_PARSER_DESCRIPTION "SharePoint usage-log import library
libKOLVEParser imports a binary SharePoint usage-log file into a report table
(visits or hits summary) of an SQLite or PostgreSQL report database, exactly
once, through the data library libZorvatData.
.
This package holds the shared library.")
set(CPACK_DEBIAN_DATA_DESCRIPTION "report database access library
libZorvatData opens report databases in SQLite files or on a PostgreSQL
server, reads their tables and adds rows in committed batches. The usage-log
import library writes through it.
.
This package holds the shared library.")
set(CPACK_DEBIAN_PREVIEW_DEV_DESCRIPTION "grid report preview and printing library - development files
libKOLVEPreview prints and previews a tabular report held in a grid control.
.
This package holds the C and C++20 headers, the unversioned library link, the
CMake package KOLVEPreview (KOLVE::Preview) and the pkg-config file
kolve-preview.")
set(CPACK_DEBIAN_PARSER_DEV_DESCRIPTION "SharePoint usage-log import library - development files
libKOLVEParser imports a binary SharePoint usage-log file into a report
database. Hosts need neither Qt nor a display.
.
This package holds the C and C++17 headers, the unversioned library link, the
CMake package KOLVEParser (KOLVE::Parser) and the pkg-config file
kolve-parser.")
set(CPACK_DEBIAN_DATA_DEV_DESCRIPTION "report database access library - development files
libZorvatData opens report databases in SQLite files or on a PostgreSQL
server.
.
This package holds the C++17 headers, the unversioned library link, the CMake
package ZorvatData (KOLVE::ZorvatData) and the pkg-config file zorvat-data.")
set(CPACK_DEBIAN_TOOLS_DESCRIPTION "SharePoint usage-log import and report printing tools
kolve-import imports SharePoint usage logs into an SQLite or PostgreSQL report
database; kolve-report prints, previews or writes to PDF a report read from a
CSV file or a report table; usagelog-gen writes realistic usage logs for
tests and demonstrations.")
set(CPACK_DEBIAN_DOC_DESCRIPTION "KOLVE report components - documentation and examples
The architecture of the KOLVE libraries, the farm file of the usage-log
import, the packaging notes, and C and C++ hosts of each library with the
CMake project that builds them against the installed packages.")

# Refuses to package a build whose library folder is not the multiarch one.
set(CPACK_KOLVE_LIBDIR ${CMAKE_INSTALL_LIBDIR})
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/debian/CPackChecks.cmake)
set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/debian/FinishPackages.cmake)
include(CPack)
