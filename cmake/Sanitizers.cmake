# AddressSanitizer and UndefinedBehaviorSanitizer for the project's own
# targets (KOLVE_SANITIZE), or ThreadSanitizer (KOLVE_TSAN): not both, the
# runtimes exclude each other.
set(KOLVE_SANITIZER_COMPILE_OPTIONS "")
set(KOLVE_SANITIZER_LINK_OPTIONS "")
if(KOLVE_SANITIZE)
  set(KOLVE_SANITIZER_COMPILE_OPTIONS
      -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  set(KOLVE_SANITIZER_LINK_OPTIONS -fsanitize=address,undefined)
endif()
if(KOLVE_TSAN)
  if(KOLVE_SANITIZE)
    message(FATAL_ERROR "KOLVE_TSAN and KOLVE_SANITIZE cannot be on together")
  endif()
  set(KOLVE_SANITIZER_COMPILE_OPTIONS -fsanitize=thread -fno-omit-frame-pointer)
  set(KOLVE_SANITIZER_LINK_OPTIONS -fsanitize=thread)
endif()

# kolve_apply_target_flags(<dir>): puts the warning and sanitizer options on
# every target defined in <dir> and below it. Called once, after the whole
# tree is known.
function(kolve_apply_target_flags dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
      target_compile_options(${target} PRIVATE ${KOLVE_WARNING_OPTIONS}
                                               ${KOLVE_SANITIZER_COMPILE_OPTIONS})
      if(NOT type STREQUAL "OBJECT_LIBRARY" AND NOT type STREQUAL "STATIC_LIBRARY")
        target_link_options(${target} PRIVATE ${KOLVE_SANITIZER_LINK_OPTIONS})
      endif()
    endif()
  endforeach()
  get_property(children DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(child IN LISTS children)
    kolve_apply_target_flags(${child})
  endforeach()
endfunction()
