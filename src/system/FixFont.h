// The debug overlay's built-in font: a font database image in the
// LZW-compressed chunk form ("KQ", type 2), written at build time by
// tools/FixFontGenerator.cpp into the fix_font library, which every program
// that links src_system gets (src/system/CMakeLists.txt).
#pragma once

extern const unsigned char g_dxoFontAscii[];
extern const unsigned long g_dxoFontAsciiSize;
