# The widget-free layers (zrv2core, zrv2comm, zrv2reading) run in zrv2cli and on headless servers,
# so they stay free of Qt Gui and Qt Widgets. Two guards keep them so: scripts/check-layers looks at
# their includes before any of them is compiled (again whenever one of their files changes), and at
# configure time their link libraries, followed through every target they name, must not reach
# Qt6::Gui or Qt6::Widgets.
set(ZRV2_WIDGET_FREE_LIBRARIES zrv2core zrv2comm zrv2reading)

# The folder that holds QtCore, QtGui, QtWidgets: the parent of Qt Core's own include folder.
get_target_property(zrv2_qt_core_includes Qt6::Core INTERFACE_INCLUDE_DIRECTORIES)
list(FILTER zrv2_qt_core_includes INCLUDE REGEX "/QtCore$")
list(GET zrv2_qt_core_includes 0 zrv2_qt_core_include)
get_filename_component(ZRV2_QT_HEADERS "${zrv2_qt_core_include}" DIRECTORY)

file(GLOB_RECURSE zrv2_widget_free_sources CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/src/core/* ${CMAKE_SOURCE_DIR}/src/comm/* ${CMAKE_SOURCE_DIR}/src/reading/*)
set(zrv2_layer_stamp ${CMAKE_BINARY_DIR}/check-layers.stamp)
add_custom_command(OUTPUT ${zrv2_layer_stamp}
  COMMAND ${CMAKE_SOURCE_DIR}/scripts/check-layers ${ZRV2_QT_HEADERS}
  COMMAND ${CMAKE_COMMAND} -E touch ${zrv2_layer_stamp}
  DEPENDS ${CMAKE_SOURCE_DIR}/scripts/check-layers ${zrv2_widget_free_sources}
  COMMENT "Checking that src/core, src/comm and src/reading include nothing of Qt Gui or Widgets"
  VERBATIM)
add_custom_target(zrv2_check_layers DEPENDS ${zrv2_layer_stamp})

# The target names a link item refers to; a generator expression counts as if its condition held.
function(zrv2_link_item_targets item out)
  if(item MATCHES "^\\$<")
    string(REGEX MATCHALL "[A-Za-z0-9_.+-]+::[A-Za-z0-9_.+-]+|zrv2[A-Za-z0-9_]*" names "${item}")
  else()
    set(names "${item}")
  endif()
  set(${out} ${names} PARENT_SCOPE)
endfunction()

# Fails with the chain of link items from a widget-free library to Qt Gui or Widgets.
function(zrv2_forbid_gui_links target chain)
  get_property(seen GLOBAL PROPERTY ZRV2_LINKS_SEEN)
  if(target IN_LIST seen)
    return()
  endif()
  set_property(GLOBAL APPEND PROPERTY ZRV2_LINKS_SEEN ${target})
  if(chain)
    set(chain "${chain} -> ${target}")
  else()
    set(chain "${target}")
  endif()
  # A target name, a library file (libQt6Gui.so) or a linker flag (-lQt6Widgets).
  if(target MATCHES "^Qt6?::(Gui|Widgets)$" OR target MATCHES "Qt6(Gui|Widgets)([.]|$)")
    message(FATAL_ERROR "A widget-free layer links Qt Gui or Widgets: ${chain}\n"
      "zrv2core, zrv2comm and zrv2reading run in zrv2cli and on headless servers; link Qt Gui "
      "or Widgets in zrv2report, zrv2dialogs or zrv2views instead.")
  endif()
  if(NOT TARGET ${target})
    return()
  endif()
  get_target_property(aliased ${target} ALIASED_TARGET)
  if(aliased)
    zrv2_forbid_gui_links(${aliased} "${chain}")
    return()
  endif()
  get_target_property(type ${target} TYPE)
  set(items "")
  foreach(property INTERFACE_LINK_LIBRARIES LINK_LIBRARIES)
    if(property STREQUAL "LINK_LIBRARIES" AND type STREQUAL "INTERFACE_LIBRARY")
      continue()
    endif()
    get_target_property(listed ${target} ${property})
    if(listed)
      list(APPEND items ${listed})
    endif()
  endforeach()
  foreach(item IN LISTS items)
    zrv2_link_item_targets("${item}" names)
    foreach(name IN LISTS names)
      zrv2_forbid_gui_links(${name} "${chain}")
    endforeach()
  endforeach()
endfunction()

# Called once every target is defined.
function(zrv2_guard_widget_free_layers)
  foreach(library IN LISTS ZRV2_WIDGET_FREE_LIBRARIES)
    add_dependencies(${library} zrv2_check_layers)
    set_property(GLOBAL PROPERTY ZRV2_LINKS_SEEN "")
    zrv2_forbid_gui_links(${library} "")
  endforeach()
endfunction()
