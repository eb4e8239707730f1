# Small libraries that only some runs use (pixman for textures, libexif for
# JPEG orientation, libdeflate for reading and checking PNGs) are linked from
# their static archives where Debian ships them: every shared library a
# command loads costs its start-up, whether the run uses it or not.
#
# px_static_package(PREFIX) takes the result of
# pkg_check_modules(PREFIX ... IMPORTED_TARGET pkg) and defines the target
# px_static::PREFIX: for an executable the archive with the libraries it
# needs in turn, for a shared module (whose code must be position-independent,
# which Debian's archives are not) or where there is no archive the shared
# library's own target.
function(px_static_package prefix)
  set(target px_static::${prefix})
  if(TARGET ${target})
    return()
  endif()
  add_library(${target} INTERFACE IMPORTED GLOBAL)
  list(GET ${prefix}_STATIC_LIBRARIES 0 first)
  find_library(${prefix}_ARCHIVE NAMES lib${first}.a HINTS ${${prefix}_STATIC_LIBRARY_DIRS} ${${prefix}_LIBRARY_DIRS})
  if(NOT ${prefix}_ARCHIVE)
    set_target_properties(${target} PROPERTIES INTERFACE_LINK_LIBRARIES PkgConfig::${prefix})
    return()
  endif()
  set(rest ${${prefix}_STATIC_LIBRARIES})
  list(REMOVE_AT rest 0)
  set(program "$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>")
  set(links "$<${program}:${${prefix}_ARCHIVE}>" "$<$<NOT:${program}>:PkgConfig::${prefix}>")
  foreach(lib IN LISTS rest)
    list(APPEND links "$<${program}:${lib}>")
  endforeach()
  set_target_properties(${target} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${${prefix}_INCLUDE_DIRS}"
    INTERFACE_LINK_LIBRARIES "${links}")
endfunction()

# The command-line tools start fast: they carry their own copy of the C++
# runtime (binding libstdc++'s thousands of symbols at start, which the
# hardening flags do before main, is most of what a dynamically linked tool
# spends before it does anything), and their relative relocations are packed
# (DT_RELR, glibc 2.36), so the loader reads a few kilobytes of them instead
# of a few hundred, and the parts of the runtime they never call are left
# out. Only the shared libraries whose symbols they use are recorded as
# needed (--as-needed): a library that comes with one of ours, such as libpng
# with the depth tools, costs nothing unless the code that calls it is linked
# in. The modules they load keep the shared runtime; nothing
# crosses between the two but plain data (strings and vectors, whose memory
# both copies take from the same malloc).
function(px_quick_start target)
  target_link_options(${target} PRIVATE -static-libstdc++ -static-libgcc LINKER:-z,pack-relative-relocs
    LINKER:--gc-sections LINKER:-O1 LINKER:--as-needed)
endfunction()
