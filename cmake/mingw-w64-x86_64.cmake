# SPDX-License-Identifier: GPL-3.0-or-later
# Cross-compiles for 64-bit Windows with Debian's mingw-w64. The posix thread model is the one
# whose runtime has std::thread and what Qt's threads are built on.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(VELLORA_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${VELLORA_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VELLORA_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${VELLORA_MINGW_TRIPLET}-windres)

# Libraries, headers and packages come only from the Windows side; programs (moc, ninja) from
# the host.
list(APPEND CMAKE_FIND_ROOT_PATH /usr/${VELLORA_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
