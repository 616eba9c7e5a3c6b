# Writes core-sources.txt into the build folder: for each library defined under core/, its folder,
# sources, include folders, compile definitions and the libraries it links, one line each, so that
# scripts/r-package.sh copies what the in-memory engine is built from, however core/ is laid out.
function(lexidrift_core_libraries dir out)
  get_property(targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
  foreach(subdir IN LISTS subdirs)
    lexidrift_core_libraries("${subdir}" more)
    list(APPEND targets ${more})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

lexidrift_core_libraries("${PROJECT_SOURCE_DIR}/core" lexidrift_core_targets)
set(lexidrift_core_lines "")
foreach(target IN LISTS lexidrift_core_targets)
  get_target_property(type ${target} TYPE)
  if(NOT type MATCHES "_LIBRARY$")
    continue()
  endif()
  get_target_property(dir ${target} SOURCE_DIR)
  get_target_property(sources ${target} SOURCES)
  if(type STREQUAL "INTERFACE_LIBRARY")
    set(prefix "INTERFACE_")
  else()
    set(prefix "")
  endif()
  get_target_property(links ${target} ${prefix}LINK_LIBRARIES)
  foreach(list IN ITEMS sources links)
    if(NOT ${list})
      set(${list} "")
    endif()
  endforeach()
  string(APPEND lexidrift_core_lines
         "target ${target}\n"
         "dir ${dir}\n"
         "sources ${sources}\n"
         "links ${links}\n"
         "includes $<TARGET_PROPERTY:${target},${prefix}INCLUDE_DIRECTORIES>\n"
         "definitions $<TARGET_PROPERTY:${target},${prefix}COMPILE_DEFINITIONS>\n")
endforeach()
file(GENERATE OUTPUT "${PROJECT_BINARY_DIR}/core-sources.txt" CONTENT "${lexidrift_core_lines}")
