# The layers of the product, each stated once: its folder, the libraries and
# programs built from it, and the folders its sources may include besides
# their own (a layer's folder takes in its subfolders unless one of them is a
# layer of its own). Lower layers come first; a layer never names one above.
#
# The list drives the build (launcher_layer_include_roots gives each library
# an include root that holds only its own folder and what its layers reach,
# so an include beyond them fails to compile), the fuzz build (which
# recompiles the LAUNCHER and TOOL libraries with coverage) and the test that
# reads every product source and rejects an include of a folder its layer
# does not name (tests/layers).
#
# launcher_layer(folder [LAUNCHER target...] [TOOL target...] [USES folder...])
#   LAUNCHER: what the launcher is built from; TOOL: what only the packaging
#   tool is built from. A target this build does not make is passed over.

set(LAUNCHER_LAYERS "")

macro(launcher_layer folder)
  cmake_parse_arguments(layer "" "" "LAUNCHER;TOOL;USES" ${ARGN})
  list(APPEND LAUNCHER_LAYERS ${folder})
  set(LAUNCHER_LAYER_LAUNCHER_${folder} ${layer_LAUNCHER})
  set(LAUNCHER_LAYER_TOOL_${folder} ${layer_TOOL})
  set(LAUNCHER_LAYER_USES_${folder} ${layer_USES})
endmacro()

# Each target's conventions as pure tables.
launcher_layer(target LAUNCHER target_conventions target)
# Pure conversions between UTF-8, UTF-16 and Java's modified UTF-8.
launcher_layer(text LAUNCHER text)
# File formats, pure: the byte fields, the failure convention and the PE
# headers the launcher reads; over them the PE, .ico (with PNG headers), ELF
# and zip code that only the tool needs.
launcher_layer(formats LAUNCHER formats)
launcher_layer(formats/ico TOOL formats_tool USES formats)
launcher_layer(formats/elf TOOL formats_tool USES formats)
launcher_layer(formats/pe TOOL formats_tool USES formats formats/ico text)
launcher_layer(formats/zip TOOL formats_tool USES formats)
# The only door to the system.
launcher_layer(platform LAUNCHER platform_pure platform TOOL platform_tool USES text)
launcher_layer(diag LAUNCHER diag USES platform target)
launcher_layer(tail LAUNCHER tail USES diag platform)
launcher_layer(runtime LAUNCHER runtime USES diag platform tail target text)
launcher_layer(jvm LAUNCHER jvm USES diag formats platform target text)
launcher_layer(launcher LAUNCHER launcher_core launcher USES diag jvm platform runtime tail target)
# The packaging tool's rooms, lowest first: files and the command line under
# everything; one room per subsystem above them; the commands over all of
# them; and the executable's entry.
launcher_layer(tools/tailpack/files TOOL tailpack_files USES formats platform text)
launcher_layer(tools/tailpack/cli TOOL tailpack_cli USES formats text tools/tailpack/files)
launcher_layer(tools/tailpack/wrapper TOOL tailpack_wrapper
               USES formats formats/elf formats/pe tail text tools/tailpack/cli tools/tailpack/files)
launcher_layer(tools/tailpack/stamp TOOL tailpack_stamp
               USES formats formats/ico formats/pe tools/tailpack/cli tools/tailpack/files)
launcher_layer(tools/tailpack/bundle TOOL tailpack_bundle
               USES diag formats formats/zip platform runtime target text tools/tailpack/files)
launcher_layer(tools/tailpack/dist TOOL tailpack_dist USES diag formats runtime text tools/tailpack/bundle tools/tailpack/files)
launcher_layer(tools/tailpack/installer TOOL tailpack_installer
               USES formats formats/pe target text tools/tailpack/bundle tools/tailpack/files)
launcher_layer(tools/tailpack/msi TOOL tailpack_msi
               USES formats text tools/tailpack/files tools/tailpack/installer)
# What a Debian package and an RPM share: the identity options and checks,
# the menu entry, MIME types and icon, the tree under /opt.
launcher_layer(tools/tailpack/desktop TOOL tailpack_desktop
               USES formats formats/elf formats/ico platform tail text tools/tailpack/bundle tools/tailpack/cli
                    tools/tailpack/dist tools/tailpack/files tools/tailpack/wrapper)
launcher_layer(tools/tailpack/deb TOOL tailpack_deb
               USES formats platform text tools/tailpack/bundle tools/tailpack/desktop tools/tailpack/dist
                    tools/tailpack/files)
launcher_layer(tools/tailpack/rpm TOOL tailpack_rpm
               USES formats platform text tools/tailpack/desktop tools/tailpack/dist tools/tailpack/files)
launcher_layer(tools/tailpack/commands TOOL tailpack_commands
               USES diag formats formats/elf formats/ico formats/pe platform runtime tail target text
                    tools/tailpack/bundle tools/tailpack/cli tools/tailpack/deb tools/tailpack/desktop tools/tailpack/dist
                    tools/tailpack/files tools/tailpack/installer tools/tailpack/msi tools/tailpack/rpm tools/tailpack/stamp
                    tools/tailpack/wrapper)
launcher_layer(tools/tailpack TOOL tailpack USES tools/tailpack/cli tools/tailpack/commands)

# The layer whose folder holds `path` (a source's or an include's folder,
# relative to the source tree): the longest layer folder it lies in, or ""
# for a path outside every layer.
function(launcher_layer_of path out)
  set(found "")
  foreach(layer IN LISTS LAUNCHER_LAYERS)
    string(LENGTH "${layer}" length)
    string(LENGTH "${found}" found_length)
    if((path STREQUAL layer OR path MATCHES "^${layer}/") AND length GREATER found_length)
      set(found ${layer})
    endif()
  endforeach()
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

# The layers `layer` reaches through USES, itself included.
function(launcher_layer_reach layer out)
  set(reach ${layer})
  set(pending ${layer})
  while(pending)
    list(POP_FRONT pending current)
    foreach(used IN LISTS LAUNCHER_LAYER_USES_${current})
      if(NOT used IN_LIST reach)
        list(APPEND reach ${used})
        list(APPEND pending ${used})
      endif()
    endforeach()
  endwhile()
  set(${out} ${reach} PARENT_SCOPE)
endfunction()

# The targets of one part (LAUNCHER or TOOL) of every layer that this build
# makes, lowest layer first.
function(launcher_layer_targets part out)
  set(targets "")
  foreach(layer IN LISTS LAUNCHER_LAYERS)
    foreach(target IN LISTS LAUNCHER_LAYER_${part}_${layer})
      if(TARGET ${target} AND NOT target IN_LIST targets)
        list(APPEND targets ${target})
      endif()
    endforeach()
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# Gives every target of every layer its include root: a folder holding links
# to the layer's own folder and to those it reaches, and nothing else. Headers
# are then includable as "folder/name.h" where the list allows them (and where
# a header of an allowed layer needs its own includes), and nowhere else.
# Called once the layers' targets exist.
function(launcher_layer_include_roots)
  foreach(layer IN LISTS LAUNCHER_LAYERS)
    string(REPLACE "/" "_" name ${layer})
    set(root ${CMAKE_BINARY_DIR}/layers/${name})
    launcher_layer_reach(${layer} reach)
    foreach(folder IN LISTS reach)
      # A folder inside one already linked comes with it.
      set(inside FALSE)
      foreach(other IN LISTS reach)
        if(folder MATCHES "^${other}/")
          set(inside TRUE)
        endif()
      endforeach()
      if(inside)
        continue()
      endif()
      get_filename_component(parent ${root}/${folder} DIRECTORY)
      file(MAKE_DIRECTORY ${parent})
      if(NOT IS_SYMLINK ${root}/${folder})
        file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${folder} ${root}/${folder} SYMBOLIC)
      endif()
    endforeach()
    foreach(target IN LISTS LAUNCHER_LAYER_LAUNCHER_${layer} LAUNCHER_LAYER_TOOL_${layer})
      if(TARGET ${target})
        target_include_directories(${target} PRIVATE ${root})
      endif()
    endforeach()
  endforeach()
endfunction()
