# Cross build for 64-bit Windows with Debian's mingw-w64 (package g++-mingw-w64-x86-64-posix):
#   cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DKOLVANE_BUILD_GUI=OFF
# or, with the window, against the Qt that scripts/build-qt-windows printed:
#   ... -DKOLVANE_QT_PREFIX=QT -DQT_HOST_PATH=/usr
# ctest runs the test programs under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(KOLVANE_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${KOLVANE_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KOLVANE_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${KOLVANE_MINGW_TRIPLE}-windres)

# Only the MinGW tree (and the Windows Qt) is searched for headers and libraries, never the
# host's /usr/include.
set(CMAKE_FIND_ROOT_PATH /usr/${KOLVANE_MINGW_TRIPLE} ${KOLVANE_QT_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# GCC 12's -Wrestrict misreads std::string's inlined copies (GCC bug 105329).
set(CMAKE_CXX_FLAGS_INIT "-Wno-restrict")

# Debian's wine package installs the 64-bit loader outside PATH.
find_program(KOLVANE_WINE NAMES wine64 wine PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
if(KOLVANE_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${KOLVANE_WINE})
endif()

# Header-only dependencies taken from the host's packages (CLI11, xxHash) and GoogleTest's
# sources; cmake/CrossDependencies.cmake makes targets of them without the rest of /usr/include.
set(KOLVANE_HOST_INCLUDE_DIR /usr/include CACHE PATH "Where the host keeps CLI/ and xxhash.h")
set(KOLVANE_GTEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest's sources")
