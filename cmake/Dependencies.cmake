# Libraries from Debian's archive, as one interface target each, the same
# names on both targets:
#   dep::json      nlohmann-json (header-only)
#   dep::gcrypt    libgcrypt (MD5; not on Windows, where CNG gives it)
#   dep::zlib      zlib
#   dep::http      libcurl on Linux; WinInet on Windows
#   dep::win32     the Windows system libraries of the program (Windows only)
add_library(dep::json INTERFACE IMPORTED)
add_library(dep::zlib INTERFACE IMPORTED)
add_library(dep::http INTERFACE IMPORTED)

if(WIN32 AND CMAKE_CROSSCOMPILING)
  # Debian's header-only packages live in /usr/include; -idirafter keeps
  # mingw-w64's own headers first.
  target_compile_options(dep::json INTERFACE -idirafter /usr/include/nlohmann/..)
  find_library(ZLIB_LIB NAMES libz.a z REQUIRED)
  target_link_libraries(dep::zlib INTERFACE ${ZLIB_LIB})
  target_link_libraries(dep::http INTERFACE wininet)
elseif(WIN32)
  find_package(nlohmann_json REQUIRED)
  target_link_libraries(dep::json INTERFACE nlohmann_json::nlohmann_json)
  find_package(ZLIB REQUIRED)
  target_link_libraries(dep::zlib INTERFACE ZLIB::ZLIB)
  target_link_libraries(dep::http INTERFACE wininet)
else()
  find_package(nlohmann_json REQUIRED)
  target_link_libraries(dep::json INTERFACE nlohmann_json::nlohmann_json)
  # Linked dynamically: a library under the LGPL.
  add_library(dep::gcrypt INTERFACE IMPORTED)
  find_library(GCRYPT_LIB NAMES gcrypt REQUIRED)
  target_link_libraries(dep::gcrypt INTERFACE ${GCRYPT_LIB})
  find_package(ZLIB REQUIRED)
  target_link_libraries(dep::zlib INTERFACE ZLIB::ZLIB)
  find_package(CURL REQUIRED)
  target_link_libraries(dep::http INTERFACE CURL::libcurl)
  find_package(Threads REQUIRED)
endif()

if(WIN32)
  add_library(dep::win32 INTERFACE IMPORTED)
  target_link_libraries(dep::win32 INTERFACE gdiplus shlwapi shell32 ole32 oleaut32 uuid comctl32 comdlg32 advapi32
                        user32 gdi32 ws2_32 wininet)
endif()
