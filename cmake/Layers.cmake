# SPDX-License-Identifier: GPL-3.0-or-later
# The layer order, read from the one place it is written: the table of layers in
# docs/CONTRIBUTING.md (between its "layers:" markers). Each row names a layer, its folders, its
# library and the layers it builds on; vellora_link_layer links a layer's library to theirs and to
# nothing else. The suite's layer test (tests/layers/) reads the same table and fails on an include
# against it.

set(VELLORA_LAYER_TABLE ${PROJECT_SOURCE_DIR}/docs/CONTRIBUTING.md)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${VELLORA_LAYER_TABLE})

# The backticked words of a table cell, without their backticks.
function(vellora_cell_words cell out)
  string(REGEX MATCHALL "`[^`]+`" words "${cell}")
  list(TRANSFORM words REPLACE "`" "")
  set(${out} "${words}" PARENT_SCOPE)
endfunction()

# Sets VELLORA_LAYERS (bottom up) and, for each layer L, VELLORA_LAYER_<L>_FOLDERS,
# VELLORA_LAYER_<L>_LIBRARY and VELLORA_LAYER_<L>_BUILDS_ON.
function(vellora_read_layers)
  file(READ ${VELLORA_LAYER_TABLE} text)
  string(REGEX MATCH "<!-- layers: begin[^>]*-->(.*)<!-- layers: end -->" block "${text}")
  if(NOT block)
    message(FATAL_ERROR "${VELLORA_LAYER_TABLE} holds no table of layers")
  endif()
  string(REPLACE "\n" ";" rows "${CMAKE_MATCH_1}")
  set(layers)
  foreach(row ${rows})
    if(NOT row MATCHES "^\\| *`")
      continue()   # the header, its rule and anything around the table
    endif()
    string(REPLACE "|" ";" cells "${row}")
    list(GET cells 1 nameCell)
    list(GET cells 2 foldersCell)
    list(GET cells 3 libraryCell)
    list(GET cells 4 buildsOnCell)
    vellora_cell_words("${nameCell}" name)
    vellora_cell_words("${foldersCell}" folders)
    vellora_cell_words("${libraryCell}" library)
    vellora_cell_words("${buildsOnCell}" buildsOn)
    list(GET library 0 library)
    foreach(below ${buildsOn})
      if(NOT below IN_LIST layers)
        message(FATAL_ERROR "layer ${name} builds on ${below}, which is not a layer below it")
      endif()
    endforeach()
    list(APPEND layers ${name})
    set(VELLORA_LAYER_${name}_FOLDERS "${folders}" PARENT_SCOPE)
    set(VELLORA_LAYER_${name}_LIBRARY ${library} PARENT_SCOPE)
    set(VELLORA_LAYER_${name}_BUILDS_ON "${buildsOn}" PARENT_SCOPE)
  endforeach()
  set(VELLORA_LAYERS "${layers}" PARENT_SCOPE)
endfunction()

# vellora_link_layer(LAYER [TARGET]): links the layer's library (or TARGET) to the libraries of the
# layers it builds on.
function(vellora_link_layer layer)
  set(target ${VELLORA_LAYER_${layer}_LIBRARY})
  if(ARGC GREATER 1)
    set(target ${ARGV1})
  endif()
  if(NOT target)
    message(FATAL_ERROR "no layer ${layer} in ${VELLORA_LAYER_TABLE}")
  endif()
  foreach(below ${VELLORA_LAYER_${layer}_BUILDS_ON})
    target_link_libraries(${target} PUBLIC ${VELLORA_LAYER_${below}_LIBRARY})
  endforeach()
endfunction()

vellora_read_layers()
