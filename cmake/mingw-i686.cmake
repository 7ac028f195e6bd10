# Cross build for 32-bit Windows (x86) with Debian's mingw-w64 compilers.
set(LAUNCHER_MINGW_TRIPLE i686-w64-mingw32)
set(CMAKE_SYSTEM_PROCESSOR x86)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
