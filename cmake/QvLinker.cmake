# The sanitizer builds' executables are a few hundred megabytes each and every test program
# links most of the tree: lld links them several times faster than the default linker.
option(QV_LLD "Link with lld when it is installed" ON)
if(QV_LLD)
  include(CheckLinkerFlag)
  check_linker_flag(CXX -fuse-ld=lld QV_HAVE_LLD)
  if(QV_HAVE_LLD)
    add_link_options(-fuse-ld=lld)
  endif()
endif()

# Static libraries get their symbol index as ar writes them, not from a second ranlib run:
# every start of ar or ranlib loads the linker plug-ins installed on the machine (all of LLVM,
# where clang is), and the tree has over a hundred static libraries.
foreach(lang C CXX)
  set(CMAKE_${lang}_ARCHIVE_CREATE "<CMAKE_AR> qcs <TARGET> <LINK_FLAGS> <OBJECTS>")
  set(CMAKE_${lang}_ARCHIVE_APPEND "<CMAKE_AR> qs <TARGET> <LINK_FLAGS> <OBJECTS>")
  set(CMAKE_${lang}_ARCHIVE_FINISH "")
endforeach()
