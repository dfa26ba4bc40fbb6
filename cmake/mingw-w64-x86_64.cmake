# Cross build of the 64-bit Windows program, for 64-bit Windows without
# 32-bit support. Every 64-bit Windows has MSVCRT.DLL.
set(PENDRAKE_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(PENDRAKE_WIN32_CRT msvcrt)
set(PENDRAKE_WINEARCH win64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)
