# Build settings shared by every tree: the linker, the compiler cache, and
# the precompiled header's reach.
include_guard(GLOBAL)
include(CheckLinkerFlag)

# lld, else gold: both link the suites several times faster than bfd.
option(VELTO_FAST_LINKER "Link with lld or gold where installed" ON)
if(VELTO_FAST_LINKER AND NOT CMAKE_CROSSCOMPILING)
  check_linker_flag(CXX -fuse-ld=lld VELTO_HAVE_LLD)
  if(VELTO_HAVE_LLD)
    add_link_options(-fuse-ld=lld)
  else()
    check_linker_flag(CXX -fuse-ld=gold VELTO_HAVE_GOLD)
    if(VELTO_HAVE_GOLD)
      add_link_options(-fuse-ld=gold)
    endif()
  endif()
endif()

# Repeated builds of a developer's trees; a clean clone gains nothing.
option(VELTO_CCACHE "Compile through ccache where installed" ON)
if(VELTO_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
  find_program(VELTO_CCACHE_PROGRAM ccache)
  if(VELTO_CCACHE_PROGRAM)
    set(CMAKE_CXX_COMPILER_LAUNCHER ${VELTO_CCACHE_PROGRAM})
    set(CMAKE_C_COMPILER_LAUNCHER ${VELTO_CCACHE_PROGRAM})
  endif()
endif()

# The file in which automoc gathers a target's moc output is empty for the
# suites (they include their own .moc) and the tools; the precompiled header
# would cost it more than all its code. A layer's holds the moc output of all
# its headers, and takes the header.
function(velto_skip_moc_pch target)
  set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/mocs_compilation.cpp
    PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
endfunction()

# Automoc does not notice a header added to a globbed folder: the glob
# re-runs cmake, but moc's step depends only on the files it saw last time.
# When a target's list of sources changes, its step is made to run again.
function(velto_autogen_follows_sources target)
  get_target_property(sources ${target} SOURCES)
  set(list_file ${CMAKE_CURRENT_BINARY_DIR}/CMakeFiles/${target}_autogen_sources.txt)
  string(REPLACE ";" "\n" listed "${sources}")
  set(old "")
  if(EXISTS ${list_file})
    file(READ ${list_file} old)
  endif()
  if(NOT old STREQUAL listed)
    file(REMOVE ${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/timestamp)
    file(WRITE ${list_file} "${listed}")
  endif()
endfunction()

# GCC takes a coroutine frame that holds a type of file scope for one in a
# header once the file is included into another, and with more to inline it
# sees std::optional members used uninitialised where they are not.
function(velto_unity_warnings target)
  target_compile_options(${target} PRIVATE "$<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage;-Wno-maybe-uninitialized>")
endfunction()

# A few files to a compiler run (VELTO_UNITY): each file alone spends most of
# its time on the same headers and the same inline code. A name of file scope
# is therefore unique within the target.
set(VELTO_UNITY_BATCH_SIZE 8 CACHE STRING "Files compiled together in one compiler run")
function(velto_compile_together target)
  set_target_properties(${target} PROPERTIES UNITY_BUILD ${VELTO_UNITY} UNITY_BUILD_BATCH_SIZE ${VELTO_UNITY_BATCH_SIZE})
  velto_unity_warnings(${target})
endfunction()

# Every automoc target runs moc through cmake/moc_lean.in, which leaves out
# the system include paths (Qt's among them): the same output in a small
# part of the time. VELTO_LEAN_MOC=OFF runs moc as it comes.
option(VELTO_LEAN_MOC "Run moc without the system include paths" ON)
function(velto_lean_moc)
  if(NOT VELTO_LEAN_MOC OR NOT TARGET Qt6::moc OR CMAKE_HOST_WIN32)
    return()
  endif()
  get_target_property(real Qt6::moc LOCATION)
  if(NOT real OR NOT EXISTS ${real})
    return()
  endif()
  set(VELTO_REAL_MOC ${real})
  set(lean ${CMAKE_BINARY_DIR}/moc_lean)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/moc_lean.in ${lean} @ONLY
    FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  get_target_property(configs Qt6::moc IMPORTED_CONFIGURATIONS)
  foreach(config IN LISTS configs)
    set_target_properties(Qt6::moc PROPERTIES IMPORTED_LOCATION_${config} ${lean})
  endforeach()
  set_target_properties(Qt6::moc PROPERTIES IMPORTED_LOCATION ${lean})
endfunction()
