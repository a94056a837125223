# What makes a build quick without changing what it builds: a compiler cache shared by every
# checkout of the tree on this machine, and a fast linker. Both are used when installed and left
# out silently when not, so a build never depends on them.

# ccache keeps its cache in the user's cache folder ($XDG_CACHE_HOME/ccache, else ~/.cache/ccache).
# Paths under the checkout are hashed relative to it, so a second clone hits the first one's
# entries; the precompiled headers need the sloppiness the cache documents for them.
option(KX_CCACHE "Compile through ccache when it is installed" ON)
find_program(KX_CCACHE_PROGRAM ccache)
if(KX_CCACHE AND KX_CCACHE_PROGRAM AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
  set(KX_CCACHE_LAUNCHER /usr/bin/env CCACHE_BASEDIR=${CMAKE_SOURCE_DIR} CCACHE_NOHASHDIR=1
    CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
    ${KX_CCACHE_PROGRAM})
  set(CMAKE_C_COMPILER_LAUNCHER ${KX_CCACHE_LAUNCHER})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${KX_CCACHE_LAUNCHER})
endif()

# mold, else lld, in place of the default linker, which is the slowest of the three.
include(CheckLinkerFlag)
foreach(linker mold lld)
  string(TOUPPER ${linker} upper)
  check_linker_flag(CXX -fuse-ld=${linker} KX_LINKER_${upper})
  if(KX_LINKER_${upper})
    add_link_options(-fuse-ld=${linker})
    break()
  endif()
endforeach()

# Unity builds and precompiled headers. Most of a file's compile is the standard library,
# GoogleTest and Qt read again for every file: every target compiles its files a few to a unit,
# so each unit reads its headers once (measured: a unit of eight files costs 40 to 55 % of what
# the eight cost alone). Files of one target keep their file-local helpers under distinct names, so
# any few of them can share a unit. A precompiled header of the standard library and GoogleTest
# pays only where each test file is compiled alone: with -g it costs about as much as six
# units gain, so it is on when the unity build is off (a developer's build, where a changed test
# file then compiles in about 60 % of its time).
option(KX_UNITY "Compile each target's files a few to a unit" ON)
if(KX_UNITY)
  option(KX_PCH "Precompile the standard library and GoogleTest for the test programs" OFF)
else()
  option(KX_PCH "Precompile the standard library and GoogleTest for the test programs" ON)
endif()

set(KX_PCH_HEADERS <algorithm> <array> <chrono> <cmath> <cstdint> <cstdio> <cstdlib> <cstring>
  <filesystem> <fstream> <functional> <map> <memory> <optional> <string> <utility> <vector>
  <gtest/gtest.h>)

# Whether `target` reaches `wanted` (an imported target such as GTest::gtest) through its link
# libraries, its own or those of the targets it links.
function(kx_links_to target wanted out)
  set(seen)
  set(queue ${target})
  set(found FALSE)
  while(queue)
    list(POP_FRONT queue current)
    # Imported targets are seen by name only: they are not visible outside the folder that
    # found their package.
    if(current STREQUAL wanted)
      set(found TRUE)
      break()
    endif()
    if(current IN_LIST seen OR NOT TARGET ${current})
      continue()
    endif()
    list(APPEND seen ${current})
    get_target_property(type ${current} TYPE)
    get_target_property(imported ${current} IMPORTED)
    set(links)
    if(NOT type STREQUAL "INTERFACE_LIBRARY" AND NOT imported)
      get_target_property(direct ${current} LINK_LIBRARIES)
      if(direct)
        list(APPEND links ${direct})
      endif()
    endif()
    get_target_property(usage ${current} INTERFACE_LINK_LIBRARIES)
    if(usage)
      list(APPEND links ${usage})
    endif()
    foreach(link ${links})
      # $<LINK_ONLY:x> names the target inside.
      string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" link "${link}")
      list(APPEND queue ${link})
    endforeach()
  endwhile()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# Every target defined in `dir` and below.
function(kx_targets_below dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub ${subdirs})
    kx_targets_below(${sub} below)
    list(APPEND targets ${below})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# Called once every module is added.
function(kx_speed_up_build)
  kx_targets_below(${CMAKE_SOURCE_DIR} targets)
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(EXECUTABLE|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY|STATIC_LIBRARY)$")
      continue()
    endif()
    get_target_property(sources ${target} SOURCES)
    list(FILTER sources INCLUDE REGEX "\\.cpp$")
    list(LENGTH sources count)
    if(KX_UNITY AND count GREATER 1)
      set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
    endif()
    if(KX_PCH AND type STREQUAL "EXECUTABLE" AND count GREATER 2)
      kx_links_to(${target} GTest::gtest tested)
      if(tested)
        target_precompile_headers(${target} PRIVATE ${KX_PCH_HEADERS})
      endif()
    endif()
  endforeach()
endfunction()
