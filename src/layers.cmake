# The layers of the game, bottom to top. Each layer is one target; its sources see, through an include
# root of their own, only the headers of their layer and of the layers below it, so a source that
# includes a header of a layer above fails to compile (a link alone would miss a header-only use).
# The roots are folders of symbolic links under the build folder; adding a header re-runs CMake.

set(TH_LAYER_ROOTS ${CMAKE_BINARY_DIR}/layer_roots)

# Folders that are layers of their own inside another layer's folder.
set(TH_NESTED_LAYER_FOLDERS services/ai)

# The sources under `folders` (each with its subfolders, but not a nested layer's folder unless listed).
function(th_layer_files out patterns)
  set(folders ${ARGN})
  set(result)
  foreach(folder ${folders})
    set(globs)
    foreach(pattern ${patterns})
      list(APPEND globs ${TH_SRC_DIR}/${folder}/${pattern})
    endforeach()
    file(GLOB_RECURSE found CONFIGURE_DEPENDS RELATIVE ${TH_SRC_DIR} ${globs})
    foreach(file ${found})
      set(keep TRUE)
      foreach(nested ${TH_NESTED_LAYER_FOLDERS})
        if(NOT folder STREQUAL nested AND file MATCHES "^${nested}/")
          set(keep FALSE)
        endif()
      endforeach()
      if(keep)
        list(APPEND result ${file})
      endif()
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES result)
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# Builds the include root `name` showing the headers of `folders` and gives it to `target`.
function(th_layer_include_root target name)
  set(root ${TH_LAYER_ROOTS}/${name})
  get_property(made GLOBAL PROPERTY TH_LAYER_ROOT_MADE_${name})
  if(NOT made)
    file(REMOVE_RECURSE ${root})
    th_layer_files(headers "*.hpp;*.h" ${ARGN})
    foreach(header ${headers})
      get_filename_component(dir ${root}/${header} DIRECTORY)
      file(MAKE_DIRECTORY ${dir})
      file(CREATE_LINK ${TH_SRC_DIR}/${header} ${root}/${header} SYMBOLIC)
    endforeach()
    set_property(GLOBAL PROPERTY TH_LAYER_ROOT_MADE_${name} TRUE)
  endif()
  target_include_directories(${target} PRIVATE ${root})
endfunction()

# th_layer(<target> <STATIC|SHARED> FOLDERS <own folders> BELOW <folders of the layers below>
#          [LINKS <targets>])
function(th_layer target kind)
  cmake_parse_arguments(L "" "" "FOLDERS;BELOW;LINKS" ${ARGN})
  th_layer_files(sources "*.cpp" ${L_FOLDERS})
  list(TRANSFORM sources PREPEND ${TH_SRC_DIR}/)
  add_library(${target} ${kind} ${sources})
  th_layer_include_root(${target} ${target} ${L_FOLDERS} ${L_BELOW})
  target_link_libraries(${target} PUBLIC ${L_LINKS})
endfunction()
