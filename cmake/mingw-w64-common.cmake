# What both Windows cross builds share; the including file sets
# PENDRAKE_MINGW_TRIPLE and CMAKE_SYSTEM_PROCESSOR.
#
# Debian's mingw-w64 compilers with the win32 thread model: the posix model
# links in winpthreads, which imports KERNEL32 functions that no Windows
# before Vista has, and the program then refuses to start there.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_C_COMPILER ${PENDRAKE_MINGW_TRIPLE}-gcc-win32)
set(CMAKE_CXX_COMPILER ${PENDRAKE_MINGW_TRIPLE}-g++-win32)
set(CMAKE_RC_COMPILER ${PENDRAKE_MINGW_TRIPLE}-windres)
set(CMAKE_OBJDUMP ${PENDRAKE_MINGW_TRIPLE}-objdump)
set(CMAKE_FIND_ROOT_PATH /usr/${PENDRAKE_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# Windows programs of the tests run under Wine, in a prefix of the build tree.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../tests/wine/wine-run.sh)
