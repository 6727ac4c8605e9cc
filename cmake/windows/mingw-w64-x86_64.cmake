# Cross-compiling for 64-bit Windows with Debian's MinGW-w64 (the POSIX-threads variant, which
# has std::thread and std::mutex), used for the Windows Qt and for the program itself.
#   cmake -DCMAKE_TOOLCHAIN_FILE=cmake/windows/mingw-w64-x86_64.cmake ...
# SHUTTER_WINDOWS_PREFIX (a cache variable or the environment) names the folder that holds the
# Windows Qt and SQLite, searched for libraries and CMake packages instead of the Linux ones.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(_triplet x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${_triplet}-gcc-posix)
set(CMAKE_CXX_COMPILER ${_triplet}-g++-posix)
set(CMAKE_RC_COMPILER ${_triplet}-windres)
set(CMAKE_AR ${_triplet}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${_triplet}-ranlib CACHE FILEPATH "")

if(NOT SHUTTER_WINDOWS_PREFIX AND DEFINED ENV{SHUTTER_WINDOWS_PREFIX})
    set(SHUTTER_WINDOWS_PREFIX $ENV{SHUTTER_WINDOWS_PREFIX})
endif()
set(CMAKE_FIND_ROOT_PATH /usr/${_triplet} ${SHUTTER_WINDOWS_PREFIX})
# Try-compiles made by Qt's and CMake's checks see the same variable.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES SHUTTER_WINDOWS_PREFIX)

# Programs (moc, uic, rcc) come from the build machine; libraries, headers and packages only
# from the Windows folders.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Windows programs of the build (the demo BD tool at build time, the tests) run under Wine.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run.sh ${SHUTTER_WINDOWS_PREFIX}/bin)
