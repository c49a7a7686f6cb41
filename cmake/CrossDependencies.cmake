# Dependencies of a cross build. The host's packages have no Windows libraries, so:
# - CLI11 (header-only) and xxHash's headers are copied from the host into the build tree and
#   used from there; the host's /usr/include stays out of the compiler's search path;
# - xxHash is compiled inline (XXH_INLINE_ALL) into the one file that uses it;
# - GoogleTest is built from its sources;
# - the C++ runtime is linked into every program, so that kolvane.exe needs no MinGW DLL beside
#   it; a program with the target property KOLVANE_SHARED_RUNTIME (the window, which shares the
#   runtime DLLs with Qt's) takes the DLLs instead.
if(MINGW)
  add_link_options("$<$<NOT:$<BOOL:$<TARGET_PROPERTY:KOLVANE_SHARED_RUNTIME>>>:-static;-static-libgcc;-static-libstdc++>")
endif()
set(_kolvane_headers ${CMAKE_BINARY_DIR}/host-headers)
file(COPY ${KOLVANE_HOST_INCLUDE_DIR}/CLI DESTINATION ${_kolvane_headers})
file(COPY ${KOLVANE_HOST_INCLUDE_DIR}/xxhash.h ${KOLVANE_HOST_INCLUDE_DIR}/xxh3.h
     DESTINATION ${_kolvane_headers}/xxhash)

add_library(CLI11::CLI11 INTERFACE IMPORTED GLOBAL)
target_include_directories(CLI11::CLI11 SYSTEM INTERFACE ${_kolvane_headers})
set(CLI11_FOUND TRUE)

add_library(kolvane_xxhash INTERFACE)
target_include_directories(kolvane_xxhash SYSTEM INTERFACE ${_kolvane_headers}/xxhash)
target_compile_definitions(kolvane_xxhash INTERFACE XXH_INLINE_ALL)

if(KOLVANE_BUILD_TESTS)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
  add_subdirectory(${KOLVANE_GTEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  if(NOT TARGET GTest::gtest_main)
    add_library(GTest::gtest ALIAS gtest)
    add_library(GTest::gtest_main ALIAS gtest_main)
  endif()
endif()
