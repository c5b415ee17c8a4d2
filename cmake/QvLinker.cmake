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
