# Toolchain file for 32-bit Windows (x86): the i686 target, which 32-bit
# hosts and WoW64 load.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(QIV_MINGW_TRIPLET i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
