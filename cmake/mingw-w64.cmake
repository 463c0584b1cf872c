# Cross-compiles for Windows with Debian's mingw-w64 (posix thread model),
# against the toolchain's own Windows headers and import libraries. Included
# by the toolchain file of each bitness (mingw-w64-x64.cmake,
# mingw-w64-x86.cmake), which names the target first.
if(NOT QIV_MINGW_TRIPLET)
  message(FATAL_ERROR "use cmake/mingw-w64-x64.cmake or cmake/mingw-w64-x86.cmake as the toolchain file")
endif()
set(CMAKE_SYSTEM_NAME Windows)

set(CMAKE_C_COMPILER ${QIV_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QIV_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${QIV_MINGW_TRIPLET}-windres)
set(CMAKE_AR ${QIV_MINGW_TRIPLET}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${QIV_MINGW_TRIPLET}-gcc-ranlib-posix CACHE FILEPATH "")
set(CMAKE_OBJCOPY ${QIV_MINGW_TRIPLET}-objcopy CACHE FILEPATH "")

set(CMAKE_FIND_ROOT_PATH /usr/${QIV_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
