# The environment every test runs in, so that plain ctest works as well as
# ./run test.
set(KOLVE_TEST_ENVIRONMENT
    "QT_QPA_PLATFORM=offscreen;XDG_RUNTIME_DIR=${PROJECT_BINARY_DIR}/xdg-runtime;KOLVE_BIN_DIR=${PROJECT_BINARY_DIR}/bin;KOLVE_SOURCE_DIR=${PROJECT_SOURCE_DIR}")

# kolve_test_launcher(<target>): a test program that gtest_discover_tests lists
# runs under `cmake -E env` with that environment, for the listing too. (The
# discovered tests' ENVIRONMENT property would keep only its first variable:
# the module passes properties on as a flat list.)
function(kolve_test_launcher target)
  set_property(TARGET ${target} PROPERTY CROSSCOMPILING_EMULATOR
               ${CMAKE_COMMAND} -E env ${KOLVE_TEST_ENVIRONMENT})
endfunction()

# kolve_test_environment(<test names...>)
function(kolve_test_environment)
  set_tests_properties(${ARGN} PROPERTIES ENVIRONMENT "${KOLVE_TEST_ENVIRONMENT}")
endfunction()

file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/xdg-runtime)
file(CHMOD ${PROJECT_BINARY_DIR}/xdg-runtime
     DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
