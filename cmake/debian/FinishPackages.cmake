# Run by cpack after it has written the packages (CPACK_POST_BUILD_SCRIPTS):
# mends what CPack's Debian generator gets wrong, in place.
# - A library package runs ldconfig through its trigger; CPack adds
#   maintainer scripts that call it again.
# - A -dbgsym package lists its files in md5sums by their paths in CPack's
#   staging folder, and has no doc folder; as debhelper makes them, its doc
#   folder is a link to that of the package it has the symbols of.
find_program(DPKG_DEB dpkg-deb REQUIRED)
find_program(MD5SUM md5sum REQUIRED)

# kolve_unpack(<package file> <folder>): unpacks into <folder>, which the
# caller edits; kolve_pack writes it back.
function(kolve_unpack file folder)
  file(REMOVE_RECURSE ${folder})
  file(MAKE_DIRECTORY ${folder})
  execute_process(COMMAND ${DPKG_DEB} --raw-extract ${file} ${folder} COMMAND_ERROR_IS_FATAL ANY)
endfunction()
function(kolve_pack folder file)
  execute_process(COMMAND ${DPKG_DEB} --root-owner-group --build ${folder} ${file}
                  OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE_RECURSE ${folder})
endfunction()

foreach(package IN LISTS CPACK_PACKAGE_FILES)
  get_filename_component(name ${package} NAME)
  string(REGEX REPLACE "_.*" "" debian_name ${name})
  set(folder ${CPACK_TOPLEVEL_DIRECTORY}/finish/${debian_name})
  if(name MATCHES "\\.ddeb$")
    kolve_unpack(${package} ${folder})
    file(GLOB_RECURSE files RELATIVE ${folder} ${folder}/usr/*)
    list(SORT files)
    execute_process(COMMAND ${MD5SUM} ${files} WORKING_DIRECTORY ${folder}
                    OUTPUT_FILE ${folder}/DEBIAN/md5sums COMMAND_ERROR_IS_FATAL ANY)
    string(REGEX REPLACE "-dbgsym$" "" debugged ${debian_name})
    file(MAKE_DIRECTORY ${folder}/usr/share/doc)
    file(CREATE_LINK ${debugged} ${folder}/usr/share/doc/${debian_name} SYMBOLIC)
    kolve_pack(${folder} ${package})
  else()
    kolve_unpack(${package} ${folder})
    if(EXISTS ${folder}/DEBIAN/triggers)
      file(REMOVE ${folder}/DEBIAN/postinst ${folder}/DEBIAN/postrm)
      kolve_pack(${folder} ${package})
    else()
      file(REMOVE_RECURSE ${folder})
    endif()
  endif()
endforeach()
