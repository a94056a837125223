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

# mold, else lld: the default linker spends most of a test program's link in its debug
# information.
include(CheckLinkerFlag)
foreach(linker mold lld)
  string(TOUPPER ${linker} upper)
  check_linker_flag(CXX -fuse-ld=${linker} KX_LINKER_${upper})
  if(KX_LINKER_${upper})
    add_link_options(-fuse-ld=${linker})
    break()
  endif()
endforeach()
