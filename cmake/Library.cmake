# kolve_hidden_visibility(<target>): only what the sources mark for export is
# seen outside the shared library the target's objects end up in.
function(kolve_hidden_visibility target)
  set_target_properties(${target} PROPERTIES
    C_VISIBILITY_PRESET hidden CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
endfunction()

# kolve_shared_library(<target> EXPORT_NAME <name>): a versioned shared
# library (libX.so.1 -> libX.so.1.1.0) with hidden visibility, known to its
# CMake package as KOLVE::<name>.
function(kolve_shared_library target)
  cmake_parse_arguments(LIB "" "EXPORT_NAME" "" ${ARGN})
  kolve_hidden_visibility(${target})
  set_target_properties(${target} PROPERTIES
    VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR}
    EXPORT_NAME ${LIB_EXPORT_NAME}
    INSTALL_RPATH "$ORIGIN")
  # An undefined symbol is a link error of the library, not of its host
  # (the sanitizers' runtime comes with the executable).
  if(NOT KOLVE_SANITIZE AND NOT KOLVE_TSAN)
    target_link_options(${target} PRIVATE LINKER:--no-undefined)
  endif()
endfunction()
