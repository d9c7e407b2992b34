# The layers point one way: each folder of the product includes only the
# folders below it (docs/ARCHITECTURE.md), and the Qt-free ones include no Qt
# header. Within a folder no file pair depends on itself through others: a
# pair (name.h, name.cpp) depends on every pair of its folder whose header it
# includes, and that graph has no cycle but for the few links of platform/
# named in cycle_exempt below. A new folder gets its row here.
# Run as: cmake -DSOURCE_DIR=<root> -P <this>
cmake_minimum_required(VERSION 3.25)
set(project_folders model statistics files pattern profile drawing analysis platform ui cli plot
    resources tests)

set(allowed_model model)
set(allowed_statistics statistics model)
set(allowed_files files statistics model)
# A pattern file and the reference line table are opened as every file named
# by the user is (files/regular_file).
set(allowed_pattern pattern files model)
set(allowed_profile profile files model)
set(allowed_drawing drawing model)
set(allowed_analysis analysis files statistics pattern profile model)
# The window layer finds its SVG module with the modules' finder of analysis/.
set(allowed_platform platform analysis drawing files model)
set(allowed_ui ui plot analysis platform drawing files statistics pattern profile model resources)
set(allowed_cli cli analysis files statistics pattern profile model)
set(allowed_plot plot cli analysis platform drawing files statistics pattern profile model)
set(qt_free model statistics files pattern profile drawing analysis cli)

# The links (pair>pair it includes) left out of the cycle search, each because
# the two sides are one design that knows itself both ways. An exemption that
# no include needs any more is a fault, so the list stays exact.
set(cycle_exempt
    # The application object makes and runs the program's windows and modal
    # dialogs (MakeWindow, ExecDialog), and they tell it when they go: the
    # object model of the program's shell.
    platform/application>window
    platform/application>dialog
    # A window and its Qt widget are two halves of one window: the widget hands
    # its paint, key and close events to the window that made it.
    platform/window_widget>window
    # The dialog's private parts (its state, its keyboard handling) act on the
    # dialog they belong to.
    platform/dialog_impl>dialog
    platform/dialog_keyboard>dialog
    platform/dialog_keyboard>dialog_impl
    # Qt's accessibility factory describes our controls by their classes, and
    # each control installs the factory when the first of it is made, so that
    # every control anywhere is readable by screen readers.
    platform/accessibility>dialog_controls
    platform/accessibility>shade_control
    platform/accessibility>window_widget
    # The environment in use falls back to the one on screen, which implements
    # the environment's interface.
    platform/program_environment>qt_environment)
set(exempt_seen "")

set(faults "")
foreach(folder model statistics files pattern profile drawing analysis platform ui cli plot)
  file(GLOB_RECURSE sources ${SOURCE_DIR}/${folder}/*.h ${SOURCE_DIR}/${folder}/*.cpp)
  set(pairs "")
  foreach(source ${sources})
    file(RELATIVE_PATH where ${SOURCE_DIR} ${source})
    get_filename_component(pair ${source} NAME_WE)
    list(APPEND pairs ${pair})
    file(STRINGS ${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
    foreach(line ${includes})
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[<\"]([^>\"]*)[>\"].*" "\\1" header "${line}")
      string(REGEX MATCH "^[^/]+" first "${header}")
      if(header MATCHES "/" AND first IN_LIST project_folders AND NOT first IN_LIST allowed_${folder})
        string(REPLACE ";" ", " allowed "${allowed_${folder}}")
        string(APPEND faults "  ${where}: ${header} (${folder}/ may include ${allowed})\n")
      endif()
      if(folder IN_LIST qt_free AND header MATCHES "^Q[A-Za-z]*$|^Qt[A-Za-z]*/")
        string(APPEND faults "  ${where}: ${header} (${folder}/ is free of Qt)\n")
      endif()
      if(header MATCHES "^${folder}/([A-Za-z0-9_]+)\\.h$")
        set(target ${CMAKE_MATCH_1})
        if("${folder}/${pair}>${target}" IN_LIST cycle_exempt)
          list(APPEND exempt_seen "${folder}/${pair}>${target}")
        elseif(NOT target STREQUAL pair)
          list(APPEND deps_${folder}_${pair} ${target})
        endif()
      endif()
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES pairs)

  # Takes away, again and again, the pairs that depend on no pair left or that
  # no pair left depends on; what stays lies on a cycle or between two.
  set(left ${pairs})
  set(changed TRUE)
  while(changed)
    set(changed FALSE)
    set(needed "")
    foreach(pair ${left})
      foreach(target ${deps_${folder}_${pair}})
        if(target IN_LIST left)
          list(APPEND needed ${target})
        endif()
      endforeach()
    endforeach()
    set(kept "")
    foreach(pair ${left})
      set(needs FALSE)
      foreach(target ${deps_${folder}_${pair}})
        if(target IN_LIST left)
          set(needs TRUE)
        endif()
      endforeach()
      if(needs AND pair IN_LIST needed)
        list(APPEND kept ${pair})
      else()
        set(changed TRUE)
      endif()
    endforeach()
    set(left ${kept})
  endwhile()
  foreach(pair ${left})
    set(into "")
    foreach(target ${deps_${folder}_${pair}})
      if(target IN_LIST left)
        list(APPEND into ${target})
      endif()
    endforeach()
    string(REPLACE ";" ", " into "${into}")
    string(APPEND faults "  ${folder}/${pair}: in an include cycle of file pairs (includes ${into})\n")
  endforeach()
endforeach()
foreach(link ${cycle_exempt})
  if(NOT link IN_LIST exempt_seen)
    string(APPEND faults "  ${link}: exempt from the cycle search, but no include makes it\n")
  endif()
endforeach()
if(faults)
  message(FATAL_ERROR "includes across the layers:\n${faults}")
endif()
