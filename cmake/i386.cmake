# Toolchain for the i386 deliverable: the same sources built with -m32 against Debian's
# multiarch :i386 libraries.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_C_COMPILER gcc)
set(CMAKE_CXX_COMPILER g++)
# SSE2 arithmetic instead of the x87 unit: x87 keeps intermediates at 80 bits, so a value held
# in a register and the same value stored as a float can compare unequal, and the two builds
# would round differently.
set(CMAKE_C_FLAGS_INIT "-m32 -msse2 -mfpmath=sse")
set(CMAKE_CXX_FLAGS_INIT "-m32 -msse2 -mfpmath=sse")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-m32")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-m32")
set(CMAKE_LIBRARY_ARCHITECTURE i386-linux-gnu)
set(CMAKE_FIND_ROOT_PATH /usr/lib/i386-linux-gnu)
# SDL, SDL_mixer and ODE come from the unpacked packages in build/i386-sysroot (see zv): their
# pkg-config files are searched first.
get_filename_component(_zv_root "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
set(ENV{PKG_CONFIG_LIBDIR}
    "${_zv_root}/build/i386-sysroot/usr/lib/i386-linux-gnu/pkgconfig:/usr/lib/i386-linux-gnu/pkgconfig:/usr/share/pkgconfig")
set(FIND_LIBRARY_USE_LIB64_PATHS OFF)
