# Cross-builds the plug-in as a Windows x86-64 DLL with MinGW-w64 (Debian's g++-mingw-w64-x86-64).
# Header-only dependencies (RapidJSON, Boost) come from a staging folder that holds only those
# two trees, so no other Linux system header can reach the Windows build; pass it as
# -DVELTRA_HEADER_STAGE=DIR.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(VELTRA_MINGW_PREFIX x86_64-w64-mingw32)

find_program(VELTRA_MINGW_CXX NAMES ${VELTRA_MINGW_PREFIX}-g++-posix ${VELTRA_MINGW_PREFIX}-g++
             REQUIRED)
set(CMAKE_CXX_COMPILER ${VELTRA_MINGW_CXX})
set(CMAKE_RC_COMPILER ${VELTRA_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${VELTRA_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

if(VELTRA_HEADER_STAGE)
  set(RAPIDJSON_INCLUDE ${VELTRA_HEADER_STAGE} CACHE PATH "RapidJSON headers" FORCE)
  set(BOOST_INCLUDE ${VELTRA_HEADER_STAGE} CACHE PATH "Boost headers" FORCE)
endif()
