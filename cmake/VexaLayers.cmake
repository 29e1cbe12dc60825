# The layers of src/: each folder with the folders it builds on directly. A file may
# include from its own folder, from the folders listed for it and, through them, from
# everything further down; nothing else. So siblings never include each other (ui does
# not include identify, device does not include fir), and nothing includes upwards.
# The CMake targets of a folder link only what the table allows it.
#
# A subfolder not listed belongs to its parent (src/ui/drawing is part of ui). The
# top-level folders are built in the order given here; a parent adds its subfolders.
set(VEXA_LAYERS
  "platform:"
  "platform/ui: platform"
  "algorithm/common:"
  "algorithm/templates: algorithm/common"
  "algorithm/extract: algorithm/templates algorithm/common"
  "algorithm/quality: algorithm/extract algorithm/templates algorithm/common"
  "algorithm/match: algorithm/common"
  "algorithm: algorithm/common algorithm/templates algorithm/extract algorithm/quality algorithm/match platform"
  "fir/crypto:"
  "fir: fir/crypto algorithm platform"
  "device: platform"
  "identify: fir algorithm platform"
  "ui: platform/ui device fir algorithm platform"
  "instance: identify device fir platform"
  "exports: instance ui")

# The folders of the table, in its order.
function(vexa_layer_folders out)
  set(folders "")
  foreach(entry IN LISTS VEXA_LAYERS)
    string(REGEX REPLACE ":.*" "" folder "${entry}")
    list(APPEND folders "${folder}")
  endforeach()
  set(${out} "${folders}" PARENT_SCOPE)
endfunction()

# The folders a folder builds on directly.
function(vexa_layer_direct folder out)
  set(direct "")
  foreach(entry IN LISTS VEXA_LAYERS)
    if(entry MATCHES "^([^:]+):(.*)$" AND CMAKE_MATCH_1 STREQUAL folder)
      string(STRIP "${CMAKE_MATCH_2}" deps)
      if(deps)
        string(REGEX REPLACE "[ \t]+" ";" direct "${deps}")
      endif()
    endif()
  endforeach()
  set(${out} "${direct}" PARENT_SCOPE)
endfunction()

# The folders a folder may include from: its own and everything it builds on, directly
# or through another folder.
function(vexa_layer_allowed folder out)
  set(allowed "${folder}")
  set(pending "${folder}")
  while(pending)
    list(POP_FRONT pending current)
    vexa_layer_direct("${current}" direct)
    foreach(dep IN LISTS direct)
      if(NOT dep IN_LIST allowed)
        list(APPEND allowed "${dep}")
        list(APPEND pending "${dep}")
      endif()
    endforeach()
  endwhile()
  set(${out} "${allowed}" PARENT_SCOPE)
endfunction()

# The table folder a path below src/ belongs to (the longest folder it lies in), or ""
# when it lies in none.
function(vexa_layer_of path out)
  vexa_layer_folders(folders)
  set(best "")
  string(LENGTH "" best_length)
  foreach(folder IN LISTS folders)
    if(path STREQUAL folder OR path MATCHES "^${folder}/")
      string(LENGTH "${folder}" length)
      if(length GREATER best_length)
        set(best "${folder}")
        set(best_length ${length})
      endif()
    endif()
  endforeach()
  set(${out} "${best}" PARENT_SCOPE)
endfunction()

# Writes one line per link of a table folder's target to another project target below
# src/: "<target> <folder> <linked target> <linked folder>". The layer check reads it.
function(vexa_write_layer_links file)
  vexa_layer_folders(folders)
  set(lines "")
  foreach(folder IN LISTS folders)
    if(NOT EXISTS "${PROJECT_SOURCE_DIR}/src/${folder}/CMakeLists.txt")
      continue()
    endif()
    get_property(targets DIRECTORY "${PROJECT_SOURCE_DIR}/src/${folder}" PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
      get_target_property(type ${target} TYPE)
      set(links "")
      if(NOT type STREQUAL "INTERFACE_LIBRARY")
        get_target_property(links ${target} LINK_LIBRARIES)
      endif()
      get_target_property(interface_links ${target} INTERFACE_LINK_LIBRARIES)
      foreach(linked IN LISTS links interface_links)
        if(NOT TARGET "${linked}")
          continue()
        endif()
        get_target_property(imported ${linked} IMPORTED)
        if(imported)
          continue()  # a system library
        endif()
        get_target_property(linked_dir ${linked} SOURCE_DIR)
        file(RELATIVE_PATH linked_path "${PROJECT_SOURCE_DIR}/src" "${linked_dir}")
        if(linked_path MATCHES "^\\.\\.")
          continue()  # a target outside src/ (flags, generated art)
        endif()
        vexa_layer_of("${linked_path}" linked_folder)
        list(APPEND lines "${target} ${folder} ${linked} ${linked_folder}")
      endforeach()
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES lines)
  list(JOIN lines "\n" text)
  file(WRITE "${file}" "${text}\n")
endfunction()
