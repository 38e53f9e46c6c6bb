# The include order of the layers. Each layer may include its own headers and
# those of the layers below it, never those of a layer above:
#
#   numerics < params < sim < analysis < fit < app < figures < batch, qt;  batch < python
#
# figures is the plot canvas on Qt's painter that both front ends draw on.
# batch and qt are the two front ends: neither includes the other; the Python
# module builds on the batch front end. Qt headers belong to the front ends
# and the canvas: qt/ may include any, figures/ and batch/ any but the
# widgets' (they have no windows); the other layers none.
#
# As a script: cmake -DROOT=<source folder> [-DQT_WIDGETS_DIR=<QtWidgets
# include folder>] -P LayerOrder.cmake prints every violation and fails when
# there is one. Included, it defines zorvan_layer_violations() for the test
# of the check itself.

cmake_minimum_required(VERSION 3.20)

set(ZORVAN_LAYERS numerics params sim analysis fit app figures batch qt python)

# The layers each layer may use besides itself.
set(ZORVAN_LAYER_USES_numerics "")
set(ZORVAN_LAYER_USES_params numerics)
set(ZORVAN_LAYER_USES_sim params numerics)
set(ZORVAN_LAYER_USES_analysis sim params numerics)
set(ZORVAN_LAYER_USES_fit analysis sim params numerics)
set(ZORVAN_LAYER_USES_app fit analysis sim params numerics)
set(ZORVAN_LAYER_USES_figures app fit analysis sim params numerics)
set(ZORVAN_LAYER_USES_batch figures app fit analysis sim params numerics)
set(ZORVAN_LAYER_USES_qt figures app fit analysis sim params numerics)
set(ZORVAN_LAYER_USES_python batch figures app fit analysis sim params numerics)

# Whether a file of layer `from` may include a header of layer `to`.
function(_zorvan_may_include from to out)
  if(from STREQUAL to OR to IN_LIST ZORVAN_LAYER_USES_${from})
    set(${out} TRUE PARENT_SCOPE)
  else()
    set(${out} FALSE PARENT_SCOPE)
  endif()
endfunction()

# Sets out to the list of violations under root, one "file:line: text" each.
# widgetsDir, when not empty, is the QtWidgets include folder: the names of
# its headers are the widget headers batch/ may not include.
function(zorvan_layer_violations root widgetsDir out)
  set(widgetHeaders "")
  if(widgetsDir AND IS_DIRECTORY "${widgetsDir}")
    file(GLOB widgetPaths RELATIVE "${widgetsDir}" "${widgetsDir}/Q*")
    set(widgetHeaders ${widgetPaths})
  endif()
  set(found "")
  foreach(layer IN LISTS ZORVAN_LAYERS)
    file(GLOB_RECURSE sources "${root}/${layer}/*.h" "${root}/${layer}/*.cpp")
    foreach(source IN LISTS sources)
      file(RELATIVE_PATH name "${root}" "${source}")
      # One list element per line: semicolons and brackets would split or
      # join list elements, and no include needs them.
      file(READ "${source}" content)
      string(REGEX REPLACE "[][;]" "_" content "${content}")
      string(REPLACE "\n" ";" lines "${content}")
      set(number 0)
      foreach(line IN LISTS lines)
        math(EXPR number "${number} + 1")
        if(NOT line MATCHES "^[ \t]*#[ \t]*include[ \t]*([<\"])([^>\"]+)[>\"]")
          continue()
        endif()
        set(bracket "${CMAKE_MATCH_1}")
        set(header "${CMAKE_MATCH_2}")
        if(bracket STREQUAL "\"")
          if(header MATCHES "^(\\.\\./)*([a-z]+)/")
            set(to "${CMAKE_MATCH_2}")
            if(to IN_LIST ZORVAN_LAYERS)
              _zorvan_may_include(${layer} ${to} allowed)
              if(NOT allowed)
                list(APPEND found "${name}:${number}: ${layer}/ includes \"${header}\" of the layer ${to}/")
              endif()
            endif()
          endif()
        elseif(header MATCHES "^(Qt[A-Za-z]*/)?Q[A-Za-z]")
          string(REGEX REPLACE "^Qt[A-Za-z]*/" "" bare "${header}")
          if(layer STREQUAL "qt")
            # the desktop front end: any Qt header
          elseif(layer STREQUAL "batch" OR layer STREQUAL "figures")
            if(header MATCHES "^QtWidgets/" OR bare IN_LIST widgetHeaders)
              list(APPEND found "${name}:${number}: ${layer}/ includes the widget header <${header}>")
            endif()
          else()
            list(APPEND found "${name}:${number}: ${layer}/ includes the Qt header <${header}>")
          endif()
        endif()
      endforeach()
    endforeach()
  endforeach()
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  if(NOT ROOT)
    message(FATAL_ERROR "usage: cmake -DROOT=<source folder> [-DQT_WIDGETS_DIR=<folder>] -P LayerOrder.cmake")
  endif()
  # A relative source folder is taken from the current folder.
  get_filename_component(ROOT "${ROOT}" ABSOLUTE)
  zorvan_layer_violations("${ROOT}" "${QT_WIDGETS_DIR}" violations)
  list(LENGTH violations count)
  if(count GREATER 0)
    list(JOIN violations "\n" text)
    message(FATAL_ERROR "${count} include(s) against the layer order:\n${text}")
  endif()
  message(STATUS "The includes keep the layer order.")
endif()
