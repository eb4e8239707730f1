# Small libraries that only some runs use (pixman for textures, libexif for
# JPEG orientation, libdeflate for reading and checking PNGs) are linked from
# their static archives where Debian ships them: every shared library a
# command loads costs its start-up, whether the run uses it or not.
#
# px_static_package(PREFIX) takes the result of
# pkg_check_modules(PREFIX ... IMPORTED_TARGET pkg) and defines the target
# px_static::PREFIX: for an executable, or a module made with
# px_quick_module, the archive with the libraries it needs in turn; for any
# other shared module or where there is no archive the shared library's own
# target.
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
  set(program "$<OR:$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>,$<BOOL:$<TARGET_PROPERTY:PX_STATIC_ARCHIVES>>>")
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

# A module that a common run loads (the picture module: any texture, JPEG or
# colour PNG) starts as the tools do: its own copy of the C++ runtime and of
# the small libraries, whose archives are position-independent here, so that
# loading it maps the few shared libraries it cannot carry (libpng, libjpeg)
# and not libstdc++, whose own relocations were most of the module's loading
# time. Nothing of the copies is exported (--exclude-libs): the module's one
# entry is all the program sees.
# Built with AddressSanitizer, the module keeps the shared runtime: the
# sanitizer replaces the program's operator new and delete, and a vector the
# module's own copy allocated (with plain malloc) would be freed by the
# replacement, which reports the mismatch.
function(px_quick_module target)
  set_target_properties(${target} PROPERTIES PX_STATIC_ARCHIVES ON)
  set(runtime -static-libstdc++ -static-libgcc)
  if(CMAKE_CXX_FLAGS MATCHES "-fsanitize=[a-z,]*address")
    set(runtime)
  endif()
  target_link_options(${target} PRIVATE ${runtime} LINKER:--exclude-libs,ALL
    LINKER:-z,pack-relative-relocs LINKER:--gc-sections LINKER:-O1 LINKER:--as-needed)
endfunction()
