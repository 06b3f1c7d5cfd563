#include "tools/screen_html.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "host/disk/file_kind.h"
#include "host/terminal/glyphs.h"

namespace kolu::tools {
namespace {

// The eight colours of the PC-98 text screen, by colour number (attribute bits 5-7).
constexpr const char* kColours[8] = {"#000000", "#3030ff", "#ff3030", "#ff30ff",
                                     "#30ff30", "#30ffff", "#ffff30", "#ffffff"};

void Escaped(std::string& out, std::string_view text) {
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
}

// One cell: a box of one or two character widths, so that the grid holds whatever widths the
// reader's fonts give the glyphs.
void Cell(std::string& out, const host::ShownCell& cell) {
  const uint8_t attr = cell.Attr;
  out += "<span class=\"";
  out += cell.Shape == host::CellShape::kWideLeft ? "w" : "s";
  if (attr & console::kAttrVisible) {
    out += (attr & console::kAttrReverse) ? " r" : " f";
    out += static_cast<char>('0' + (attr >> 5));
    if (attr & console::kAttrUnderline) out += " u";
    if (attr & console::kAttrBlink) out += " b";
  }
  out += "\">";
  if (cell.Glyph == U' ') out += "&nbsp;";
  else Escaped(out, host::Utf8(cell.Glyph));
  out += "</span>";
}

}  // namespace

std::optional<console::TextScreen> ScreenFromVram(std::string_view bytes) {
  if (bytes.size() != kVramDumpBytes) return std::nullopt;
  console::TextScreen screen;
  auto word = [&](size_t at) {
    return static_cast<uint16_t>(static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1]) << 8);
  };
  for (int cell = 0; cell < console::kPlaneCells; ++cell) {
    screen.Chars[cell] = word(2 * cell);
    screen.Attrs[cell] = word(console::kPlaneBytes + 2 * cell);
  }
  return screen;
}

std::string ScreenHtml(const console::TextScreen& screen, std::string_view title) {
  std::string out = "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>";
  Escaped(out, title);
  out +=
      "</title>\n<style>\n"
      "body { background: #202020; }\n"
      ".screen { display: inline-block; background: #000; padding: 0.5em; "
      "font-family: monospace; font-size: 16px; line-height: 1.15; }\n"
      // Rows as high as a monospace font's own line, so that the vertical line graphics join.
      ".row { white-space: pre; height: 1.15em; }\n"
      ".row span { display: inline-block; overflow: visible; text-align: center; vertical-align: top; }\n"
      ".s { width: 1ch; } .w { width: 2ch; }\n"
      ".u { text-decoration: underline; }\n"
      ".b { animation: blink 1s step-end infinite; }\n"
      "@keyframes blink { 50% { visibility: hidden; } }\n";
  for (int c = 0; c < 8; ++c) {
    out += ".f" + std::to_string(c) + " { color: " + kColours[c] + "; }\n";
    out += ".r" + std::to_string(c) + " { color: #000; background: " + kColours[c] + "; }\n";
  }
  out += "</style></head>\n<body>\n<div class=\"screen\">\n";
  const host::ShownScreen shown = host::ShowCells(screen, false);
  for (const auto& row : shown) {
    out += "<div class=\"row\">";
    for (const host::ShownCell& cell : row) {
      if (cell.Shape != host::CellShape::kWideRight) Cell(out, cell);
    }
    out += "</div>\n";
  }
  out += "</div>\n</body></html>\n";
  return out;
}

int RenderMode(const std::string& path) {
  // A FIFO would block and a device such as /dev/zero never end: only regular files are read.
  if (std::string_view kind = host::SpecialFileKind(path.c_str()); !kind.empty()) {
    std::fprintf(stderr, "kolu: --render: %s is %.*s, not a screen dump\n", path.c_str(), static_cast<int>(kind.size()),
                 kind.data());
    return 66;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "kolu: --render: cannot open %s: %s\n", path.c_str(), std::strerror(errno));
    return 66;
  }
  // One byte more than a dump holds is enough to tell that a file is none.
  std::string bytes(kVramDumpBytes + 1, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  bytes.resize(static_cast<size_t>(in.gcount()));
  const std::optional<console::TextScreen> screen = ScreenFromVram(bytes);
  if (!screen) {
    std::fprintf(stderr, "kolu: --render: %s is no screen dump: %zu bytes, a dump has %zu\n", path.c_str(),
                 bytes.size(), kVramDumpBytes);
    return 66;
  }
  const std::string page = ScreenHtml(*screen, path);
  std::fwrite(page.data(), 1, page.size(), stdout);
  return std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace kolu::tools
