# The test of the layer check itself: a clean tree passes, and each kind of
# violation, put alone into a small tree, is found and named.
# cmake -DWORK=<scratch folder> -P LayerOrderTest.cmake
cmake_minimum_required(VERSION 3.20)
include("${CMAKE_CURRENT_LIST_DIR}/LayerOrder.cmake")

if(NOT WORK)
  message(FATAL_ERROR "usage: cmake -DWORK=<scratch folder> -P LayerOrderTest.cmake")
endif()

# A tree with the allowed includes and one source file holding `text`.
function(make_tree dir file text)
  file(REMOVE_RECURSE "${dir}")
  file(WRITE "${dir}/numerics/checked.h" "#pragma once\n#include <cmath>\n")
  file(WRITE "${dir}/params/core.h" "#pragma once\n#include \"numerics/checked.h\"\n")
  file(WRITE "${dir}/sim/driver.cpp"
       "#include \"sim/driver.h\"\n#include \"params/core.h\"\nint f() { for (int i = 0; i < 2; ++i) {} return a[0]; }\n")
  file(WRITE "${dir}/app/commands.cpp" "#include \"fit/fit_model.h\"\n#include \"analysis/peaks.h\"\n")
  file(WRITE "${dir}/figures/image_canvas.cpp" "#include \"app/platform.h\"\n#include <QPainter>\n#include <QtSvg/QSvgGenerator>\n")
  file(WRITE "${dir}/batch/batch_platform.cpp"
       "#include \"app/platform.h\"\n#include \"figures/image_canvas.h\"\n#include <QImage>\n#include <QtGui/QPainter>\n")
  file(WRITE "${dir}/python/session.cpp" "#include \"batch/batch_script.h\"\n#include \"app/state.h\"\n")
  file(WRITE "${dir}/qt/main_window.cpp" "#include \"app/state.h\"\n#include <QMainWindow>\n#include <QtWidgets/QLabel>\n")
  file(WRITE "${dir}/widgets/QMainWindow" "")
  file(WRITE "${dir}/widgets/QLabel" "")
  if(file)
    file(WRITE "${dir}/${file}" "// a comment; [brackets]\n${text}\n")
  endif()
endfunction()

function(expect name file text expected)
  set(dir "${WORK}/${name}")
  make_tree("${dir}" "${file}" "${text}")
  zorvan_layer_violations("${dir}" "${dir}/widgets" found)
  list(LENGTH found count)
  set(ok TRUE)
  if(expected STREQUAL "")
    if(NOT count EQUAL 0)
      set(ok FALSE)
    endif()
  elseif(NOT count EQUAL 1 OR NOT found MATCHES "${expected}")
    set(ok FALSE)
  endif()
  if(ok)
    message(STATUS "${name}: ok")
  else()
    message(SEND_ERROR "${name}: expected \"${expected}\", found: ${found}")
  endif()
endfunction()

expect(clean "" "" "")
expect(params_includes_app params/curve_slots.cpp "#include \"app/state.h\""
       "^params/curve_slots.cpp:2: params/ includes \"app/state.h\" of the layer app/$")
expect(numerics_includes_params numerics/calculus.cpp "#include \"params/core.h\""
       "numerics/ includes \"params/core.h\"")
expect(sim_includes_analysis sim/analytical.h "  #  include \"analysis/transforms.h\""
       "sim/ includes \"analysis/transforms.h\"")
expect(fit_includes_app fit/marquardt.cpp "#include \"../app/plot.h\"" "fit/ includes \"../app/plot.h\"")
expect(app_includes_batch app/simulate.cpp "#include \"batch/batch_platform.h\""
       "app/ includes \"batch/batch_platform.h\"")
expect(batch_includes_qt batch/main.cpp "#include \"qt/main_window.h\"" "batch/ includes \"qt/main_window.h\"")
expect(qt_includes_batch qt/main.cpp "#include \"batch/batch_script.h\"" "qt/ includes \"batch/batch_script.h\"")
expect(figures_includes_batch figures/image_canvas.cpp "#include \"batch/batch_platform.h\""
       "figures/ includes \"batch/batch_platform.h\"")
expect(app_includes_figures app/plot_draw.cpp "#include \"figures/image_canvas.h\""
       "app/ includes \"figures/image_canvas.h\"")
expect(widgets_in_figures figures/export.cpp "#include <QLabel>" "figures/ includes the widget header <QLabel>")
expect(python_includes_qt python/module.cpp "#include \"qt/main_window.h\"" "python/ includes \"qt/main_window.h\"")
expect(qt_in_python python/module.cpp "#include <QString>" "python/ includes the Qt header <QString>")
expect(qt_in_the_core sim/driver.h "#include <QString>" "sim/ includes the Qt header <QString>")
expect(qt_in_app app/plot.h "#include <QtCore/QList>" "app/ includes the Qt header <QtCore/QList>")
expect(widgets_in_batch batch/figures.cpp "#include <QLabel>" "batch/ includes the widget header <QLabel>")
expect(widgets_module_in_batch batch/figures.cpp "#include <QtWidgets/QStyle>"
       "batch/ includes the widget header <QtWidgets/QStyle>")
# Not includes: a library header, a same-layer header, text in a comment.
expect(others_pass sim/x.cpp "#include <vector>\n#include \"sim/mechanisms.h\"\n// #include is fine here: app/state.h"
       "")
