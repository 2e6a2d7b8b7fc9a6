# Warnings for the project's own targets (KOLVE_WARNINGS, on at top level);
# warnings are not errors so a newer compiler cannot break a user's build,
# but main is kept free of them.
set(KOLVE_WARNING_OPTIONS "")
if(KOLVE_WARNINGS)
  set(KOLVE_WARNING_OPTIONS -Wall -Wextra)
endif()
