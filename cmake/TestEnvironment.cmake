# The environment every test runs in, so that plain ctest works as well as
# ./run test.
set(KOLVE_TEST_ENVIRONMENT
    "QT_QPA_PLATFORM=offscreen;XDG_RUNTIME_DIR=${CMAKE_BINARY_DIR}/xdg-runtime;KOLVE_BIN_DIR=${CMAKE_BINARY_DIR}/bin;KOLVE_SOURCE_DIR=${CMAKE_SOURCE_DIR}")

# kolve_test_environment(<test names...>)
function(kolve_test_environment)
  set_tests_properties(${ARGN} PROPERTIES ENVIRONMENT "${KOLVE_TEST_ENVIRONMENT}")
endfunction()

file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/xdg-runtime)
file(CHMOD ${CMAKE_BINARY_DIR}/xdg-runtime
     DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
