// The screen as files, for tests and for users who keep a record of an installation:
// KOLU_SCREEN gets the visible 80x25 screen as UTF-8 text, KOLU_VRAM the raw planes.
#pragma once

#include <string>

#include "run/screen_planes.h"

namespace kolu::host {

/// The two planes as they lie in memory: 8192 bytes of character plane, then 8192 of attribute
/// plane, each cell a little-endian word.
std::string VramBytes(const console::TextScreen& screen);

/// A file for the screen at the end and how the person named it ("--screen", "KOLU_SCREEN");
/// no file when the path is empty.
struct ScreenFile {
  std::string Path;
  std::string From;
};

/// Writes the screen text (KOLU_SCREEN) and the planes (KOLU_VRAM) into the files given. Returns
/// a line for standard error naming a file that could not be written, or empty text.
std::string WriteScreenFiles(const console::TextScreen& screen, const ScreenFile& text, const ScreenFile& vram);

}  // namespace kolu::host
