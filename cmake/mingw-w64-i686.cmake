# Cross build of the 32-bit Windows program, the one that ships: it must
# start on Windows 95 and NT 4.0 as first sold. Its C runtime is CRTDLL.DLL,
# which both have from the start; MSVCRT.DLL came later.
set(PENDRAKE_MINGW_TRIPLE i686-w64-mingw32)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(PENDRAKE_WIN32_CRT crtdll)
set(PENDRAKE_WINEARCH win32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)
