# ralvek_library(<target> [ONLY <names...>] [REST_OF <targets...>] DEPS <targets...>)
# One static library made of the .cpp/.h directly in the current folder. New
# files are picked up at the next build (CONFIGURE_DEPENDS), so adding a source
# never needs a CMake edit. A folder may build two libraries: ONLY names the
# files (without extension) of one, REST_OF builds every other file of the
# folder into another; a new file lands in the REST_OF library. A library
# without sources yet is an INTERFACE library that only forwards its
# dependencies.
function(ralvek_library target)
  cmake_parse_arguments(ARG "" "" "DEPS;ONLY;REST_OF" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  if(ARG_ONLY)
    set(picked)
    foreach(name ${ARG_ONLY})
      foreach(ext cpp h)
        if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${name}.${ext})
          list(APPEND picked ${CMAKE_CURRENT_SOURCE_DIR}/${name}.${ext})
        endif()
      endforeach()
    endforeach()
    set(sources ${picked})
  endif()
  foreach(other ${ARG_REST_OF})
    get_target_property(taken ${other} RALVEK_SOURCES)
    if(taken)
      list(REMOVE_ITEM sources ${taken})
    endif()
  endforeach()
  set(headers ${sources})
  list(FILTER headers INCLUDE REGEX "\\.h$")
  list(FILTER sources INCLUDE REGEX "\\.cpp$")
  if(sources)
    add_library(${target} STATIC ${sources} ${headers})
    target_link_libraries(${target} PUBLIC ${ARG_DEPS})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  else()
    add_library(${target} INTERFACE)
    target_link_libraries(${target} INTERFACE ${ARG_DEPS})
    target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR})
  endif()
  ralvek_register_layer(${target} ${sources} ${headers})
endfunction()

# ralvek_target_links(<target> <out-var>): what target links, directly and
# through its interface (an imported or interface target: its interface only),
# with wrappers such as $<LINK_ONLY:x> taken off, since they still link x.
function(ralvek_target_links target out)
  get_target_property(type ${target} TYPE)
  get_target_property(imported ${target} IMPORTED)
  set(links)
  if(NOT imported AND NOT type STREQUAL "INTERFACE_LIBRARY")
    get_target_property(direct ${target} LINK_LIBRARIES)
    if(direct)
      list(APPEND links ${direct})
    endif()
  endif()
  get_target_property(iface ${target} INTERFACE_LINK_LIBRARIES)
  if(iface)
    list(APPEND links ${iface})
  endif()
  set(unwrapped)
  foreach(link ${links})
    string(REGEX REPLACE "^\\$<[A-Z_]+:(.*)>$" "\\1" link "${link}")
    list(APPEND unwrapped "${link}")
  endforeach()
  set(${out} ${unwrapped} PARENT_SCOPE)
endfunction()

# The widget libraries: a target that reaches one of these through its links
# is not widget-free.
set(RALVEK_WIDGET_LIBRARIES Qt6::Widgets Qt6::PrintSupport Qt6::OpenGLWidgets)

# ralvek_links_widgets(<target> <out-var>): sets out-var to the chain of links
# from target to the first widget library it reaches, or to "" when it reaches
# none.
function(ralvek_links_widgets target out)
  set(${out} "" PARENT_SCOPE)
  set(queue ${target})
  set(seen ${target})
  set(via_${target} ${target})
  while(queue)
    list(POP_FRONT queue current)
    if(NOT TARGET ${current})
      continue()
    endif()
    ralvek_target_links(${current} links)
    foreach(link ${links})
      if(TARGET ${link})
        get_target_property(aliased ${link} ALIASED_TARGET)
        if(aliased)
          set(link ${aliased})
        endif()
      endif()
      foreach(widgets ${RALVEK_WIDGET_LIBRARIES})
        set(widgets_target ${widgets})
        if(TARGET ${widgets})
          get_target_property(aliased ${widgets} ALIASED_TARGET)
          if(aliased)
            set(widgets_target ${aliased})
          endif()
        endif()
        if(link STREQUAL widgets OR link STREQUAL widgets_target)
          set(${out} "${via_${current}} -> ${widgets}" PARENT_SCOPE)
          return()
        endif()
      endforeach()
      if(NOT link IN_LIST seen)
        list(APPEND seen ${link})
        list(APPEND queue ${link})
        set(via_${link} "${via_${current}} -> ${link}")
      endif()
    endforeach()
  endwhile()
endfunction()

# ralvek_widget_free(<targets...>): these targets must never link a widget
# library; ralvek_check_widget_free() (run once every target exists) fails the
# configuration if one does. Their sources are also compiled with
# cmake/widgetfree.h forced in first, which stops the build when a target
# gets the widgets' include path or definitions in any other way.
set(RALVEK_WIDGET_FREE_GUARD ${CMAKE_CURRENT_LIST_DIR}/widgetfree.h)
function(ralvek_widget_free)
  set_property(GLOBAL APPEND PROPERTY RALVEK_WIDGET_FREE_TARGETS ${ARGN})
  foreach(target ${ARGN})
    get_target_property(type ${target} TYPE)
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      target_compile_options(${target} PRIVATE "SHELL:-include ${RALVEK_WIDGET_FREE_GUARD}")
    endif()
  endforeach()
endfunction()

function(ralvek_check_widget_free)
  get_property(targets GLOBAL PROPERTY RALVEK_WIDGET_FREE_TARGETS)
  foreach(target ${targets})
    ralvek_links_widgets(${target} chain)
    if(chain)
      message(FATAL_ERROR "${target} must not link a widget library, but links one: ${chain}")
    endif()
  endforeach()
endfunction()

# The layers. Every library of the project (ralvek_library, and the program's
# own ralvek_app through ralvek_register_layer) owns the headers of its
# sources; a library may include the headers of itself and of the libraries it
# reaches through its DEPS, and no other header of the project, although the
# include path (the project root) would let it. ralvek_check_layers() (run once
# every target exists) gives each library a check that runs before it is
# built and stops the build at an include of a header it does not depend on,
# naming the file, the header and the library that owns it.
function(ralvek_register_layer target)
  set_property(TARGET ${target} PROPERTY RALVEK_SOURCES ${ARGN})
  set_property(GLOBAL APPEND PROPERTY RALVEK_LAYERED_TARGETS ${target})
endfunction()

# ralvek_reached_targets(<target> <out-var>): the targets that target reaches
# through its links, itself included.
function(ralvek_reached_targets target out)
  set(queue ${target})
  set(seen ${target})
  while(queue)
    list(POP_FRONT queue current)
    if(NOT TARGET ${current})
      continue()
    endif()
    get_target_property(imported ${current} IMPORTED)
    if(imported)
      continue()
    endif()
    ralvek_target_links(${current} links)
    foreach(link ${links})
      if(TARGET ${link} AND NOT link IN_LIST seen)
        list(APPEND seen ${link})
        list(APPEND queue ${link})
      endif()
    endforeach()
  endwhile()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

set(RALVEK_LAYER_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/checklayers.cmake)
function(ralvek_check_layers)
  get_property(targets GLOBAL PROPERTY RALVEK_LAYERED_TARGETS)
  # Which library owns each header of the project.
  set(headers)
  foreach(target ${targets})
    get_target_property(files ${target} RALVEK_SOURCES)
    foreach(file ${files})
      if(file MATCHES "\\.h$")
        file(RELATIVE_PATH header ${PROJECT_SOURCE_DIR} ${file})
        set(owner_${header} ${target})
        list(APPEND headers ${header})
      endif()
    endforeach()
  endforeach()
  foreach(target ${targets})
    get_target_property(files ${target} RALVEK_SOURCES)
    if(NOT files)
      continue()
    endif()
    ralvek_reached_targets(${target} reached)
    set(rules "# Generated by ralvek_check_layers(): the headers ${target} may not include.\n")
    string(APPEND rules "set(layer_target ${target})\nset(layer_sources \"${files}\")\n")
    foreach(header ${headers})
      if(NOT owner_${header} IN_LIST reached)
        string(APPEND rules "set(\"forbidden_${header}\" ${owner_${header}})\n")
      endif()
    endforeach()
    set(dir ${CMAKE_BINARY_DIR}/layers)
    file(WRITE ${dir}/${target}.cmake.new "${rules}")
    file(COPY_FILE ${dir}/${target}.cmake.new ${dir}/${target}.cmake ONLY_IF_DIFFERENT)
    add_custom_command(
      OUTPUT ${dir}/${target}.checked
      COMMAND ${CMAKE_COMMAND} -DRULES=${dir}/${target}.cmake -DROOT=${PROJECT_SOURCE_DIR}
              -P ${RALVEK_LAYER_SCRIPT}
      COMMAND ${CMAKE_COMMAND} -E touch ${dir}/${target}.checked
      DEPENDS ${files} ${dir}/${target}.cmake ${RALVEK_LAYER_SCRIPT}
      COMMENT "Checking the includes of ${target} against its layer"
      VERBATIM)
    add_custom_target(${target}_layer DEPENDS ${dir}/${target}.checked)
    add_dependencies(${target} ${target}_layer)
  endforeach()
endfunction()
