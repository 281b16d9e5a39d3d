# Cross-builds for 64-bit Windows with Debian's mingw-w64 compilers (posix
# threads). The libraries the build finds come only from the compiler's own
# sysroot and from ORVAFORM_WINDOWS_DEPS, the prefix scripts/windows-deps.sh
# fills (a list: a client of an installed OrvaForm adds that prefix);
# nothing of the host's libraries can reach the link.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(ORVAFORM_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${ORVAFORM_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ORVAFORM_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${ORVAFORM_MINGW_TRIPLE}-windres)

# The try_compile projects read the toolchain again; they need the prefix too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES ORVAFORM_WINDOWS_DEPS)
set(CMAKE_FIND_ROOT_PATH /usr/${ORVAFORM_MINGW_TRIPLE})
if(ORVAFORM_WINDOWS_DEPS)
  list(PREPEND CMAKE_FIND_ROOT_PATH ${ORVAFORM_WINDOWS_DEPS})
  # pkg-config reads only the prefixes' .pc files, never the host's.
  list(TRANSFORM ORVAFORM_WINDOWS_DEPS APPEND /lib/pkgconfig OUTPUT_VARIABLE pkg_config_dirs)
  list(JOIN pkg_config_dirs ":" pkg_config_dirs)
  set(ENV{PKG_CONFIG_LIBDIR} "${pkg_config_dirs}")
  set(ENV{PKG_CONFIG_PATH} "")
  set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The programs carry their runtime (libstdc++, libgcc, winpthread) inside, so
# they run without the compiler's DLLs on the search path.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
