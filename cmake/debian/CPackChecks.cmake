# Read by cpack: a Debian package puts the libraries in the multiarch folder,
# which GNUInstallDirs chooses only for a build configured with the prefix
# /usr.
if(CPACK_GENERATOR STREQUAL "DEB" AND NOT CPACK_KOLVE_LIBDIR MATCHES "^lib/[^/]+-linux-[^/]+$")
  message(FATAL_ERROR "The Debian packages need the multiarch library folder, not "
                      "'${CPACK_KOLVE_LIBDIR}': configure with -DCMAKE_INSTALL_PREFIX=/usr")
endif()
