# Compiles go through ccache when it is installed. Paths are hashed relative to the source
# root and the working directory is left out of the hash, so a fresh clone in another folder
# (as CI makes) hits the cache that earlier builds filled.
option(QV_CCACHE "Compile through ccache when it is installed" ON)
find_program(QV_CCACHE_PROGRAM ccache)
if(QV_CCACHE AND QV_CCACHE_PROGRAM)
  set(launcher env CCACHE_BASEDIR=${PROJECT_SOURCE_DIR} CCACHE_NOHASHDIR=1
      CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
      ${QV_CCACHE_PROGRAM})
  set(CMAKE_C_COMPILER_LAUNCHER ${launcher})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${launcher})
endif()
