# The compiler options that precompiled headers need, for the program and for the scratch project of
# tests/scripts/tst_pch_guard.sh alike, so the test builds its header the way the program does.

# A precompiled header that cannot be used is reported rather than silently parsed again (GCC's own
# check of a .gch; clang errors out anyway).
add_compile_options(-Winvalid-pch)
# Clang stamps its precompiled headers with the time they were made, which the compiler cache
# would otherwise take for a change. GCC writes no such stamp and knows no -Xclang.
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  add_compile_options("SHELL:-Xclang -fno-pch-timestamp")
endif()
