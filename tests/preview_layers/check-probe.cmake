# Builds one probe and judges it by the header its include actually resolved
# to, as the compiler lists it (-H), so that a copy installed elsewhere (say
# /usr/include) neither passes nor fails it for the wrong reason.
#   cmake -DBUILD_DIR=... -DSOURCE_DIR=... -DTARGET=... -DPROBE_SOURCE=...
#         [-DHEADER=...] -P check-probe.cmake
# With HEADER: the layer must not see it; the include must fail for want of
# it, or find only a copy outside this project. Without: every header the
# probe includes must come from this project's include roots.

file(TOUCH ${PROBE_SOURCE})  # rebuilt every time, so the compiler says what it found
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} --target ${TARGET}
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)

# The probe's own includes: the lines of depth one in -H's list.
string(REGEX MATCHALL "(^|\n)\\. [^\n]+" direct "${out}")
set(resolved)
foreach(line IN LISTS direct)
  string(REGEX REPLACE "^\n?\\. " "" path "${line}")
  get_filename_component(path "${path}" ABSOLUTE BASE_DIR ${BUILD_DIR})
  list(APPEND resolved ${path})
endforeach()

function(inside_project path result)
  string(FIND "${path}" "${BUILD_DIR}/" in_build)
  string(FIND "${path}" "${SOURCE_DIR}/" in_source)
  if(in_build EQUAL 0 OR in_source EQUAL 0)
    set(${result} TRUE PARENT_SCOPE)
  else()
    set(${result} FALSE PARENT_SCOPE)
  endif()
endfunction()

if(DEFINED HEADER)
  string(REGEX REPLACE "([.+])" "\\\\\\1" pattern "${HEADER}")
  if(out MATCHES "${pattern}'?:? (No such file or directory|file not found)")
    message(STATUS "${HEADER} is out of the layer's sight")
    return()
  endif()
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "the probe failed for another reason than a missing ${HEADER}:\n${out}")
  endif()
  list(GET resolved 0 found)
  inside_project("${found}" ours)
  if(ours)
    message(FATAL_ERROR "the layer sees ${HEADER}: it resolved to ${found}")
  endif()
  message(STATUS "${HEADER} resolved only to a copy outside this project, ${found}")
else()
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "the control does not build:\n${out}")
  endif()
  if(NOT resolved)
    message(FATAL_ERROR "the compiler listed no header:\n${out}")
  endif()
  foreach(found IN LISTS resolved)
    inside_project("${found}" ours)
    if(NOT ours)
      message(FATAL_ERROR "the control took ${found}, not this project's header")
    endif()
  endforeach()
  message(STATUS "the control's headers are this project's: ${resolved}")
endif()
