// The SVG form of a screen: a rectangle for every run of one background colour in a row, the
// block and box-drawing characters as rectangles and lines, and every other glyph as text
// placed at its own cell.
#include "tests/support/screen_svg.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/text/cp437.h"

namespace {

constexpr int CellWidth = 10;
constexpr int CellHeight = 20;
constexpr int FontSize = 17;
constexpr int Baseline = 15;     // the text's baseline below the cell's top
constexpr double DoubleGap = 2;  // a double line's strokes either side of the cell's centre

// The sixteen colours of the PC's text mode, as VGA shows them.
constexpr std::array<const char*, 16> PcColours = {
    "#000000", "#0000AA", "#00AA00", "#00AAAA", "#AA0000", "#AA00AA", "#AA5500", "#AAAAAA",
    "#555555", "#5555FF", "#55FF55", "#55FFFF", "#FF5555", "#FF55FF", "#FFFF55", "#FFFFFF"};

// The strokes of a box-drawing character towards each edge of its cell: 0 none, 1 single,
// 2 double; the up, down, left and right ones in four digits. The horizontal lines are drawn
// as runs (RunShape).
int BoxStrokes(std::uint8_t character) {
  switch (character) {
    case 0xB3:
      return 1100;  // │
    case 0xB4:
      return 1110;  // ┤
    case 0xB5:
      return 1120;  // ╡
    case 0xB6:
      return 2210;  // ╢
    case 0xB7:
      return 210;  // ╖
    case 0xB8:
      return 120;  // ╕
    case 0xB9:
      return 2220;  // ╣
    case 0xBA:
      return 2200;  // ║
    case 0xBB:
      return 220;  // ╗
    case 0xBC:
      return 2020;  // ╝
    case 0xBD:
      return 2010;  // ╜
    case 0xBE:
      return 1020;  // ╛
    case 0xBF:
      return 110;  // ┐
    case 0xC0:
      return 1001;  // └
    case 0xC1:
      return 1011;  // ┴
    case 0xC2:
      return 111;  // ┬
    case 0xC3:
      return 1101;  // ├
    case 0xC5:
      return 1111;  // ┼
    case 0xC6:
      return 1102;  // ╞
    case 0xC7:
      return 2201;  // ╟
    case 0xC8:
      return 2002;  // ╚
    case 0xC9:
      return 202;  // ╔
    case 0xCA:
      return 2022;  // ╩
    case 0xCB:
      return 222;  // ╦
    case 0xCC:
      return 2202;  // ╠
    case 0xCE:
      return 2222;  // ╬
    case 0xCF:
      return 1022;  // ╧
    case 0xD0:
      return 2011;  // ╨
    case 0xD1:
      return 122;  // ╤
    case 0xD2:
      return 211;  // ╥
    case 0xD3:
      return 2001;  // ╙
    case 0xD4:
      return 1002;  // ╘
    case 0xD5:
      return 102;  // ╒
    case 0xD6:
      return 201;  // ╓
    case 0xD7:
      return 2211;  // ╫
    case 0xD8:
      return 1122;  // ╪
    case 0xD9:
      return 1010;  // ┘
    case 0xDA:
      return 101;  // ┌
    default:
      return 0;
  }
}

std::string Number(double value) {
  std::string text = std::to_string(value);
  text.erase(text.find_last_not_of('0') + 1);
  if (text.back() == '.') text.pop_back();
  return text;
}

std::string Rect(double x, double y, double width, double height, const char* colour,
                 const char* extra = "") {
  return "<rect x=\"" + Number(x) + "\" y=\"" + Number(y) + "\" width=\"" + Number(width) +
         "\" height=\"" + Number(height) + "\" fill=\"" + colour + "\"" + extra + "/>\n";
}

std::string Line(double x1, double y1, double x2, double y2, const char* colour) {
  return "<line x1=\"" + Number(x1) + "\" y1=\"" + Number(y1) + "\" x2=\"" + Number(x2) +
         "\" y2=\"" + Number(y2) + "\" stroke=\"" + colour + "\"/>\n";
}

// A box-drawing character as lines from the cell's centre to its edges; a double stroke is two
// lines either side of the centre, begun a gap short of it so that corners close.
std::string BoxShape(int strokes, double left, double top, const char* colour) {
  const double centreX = left + CellWidth / 2.0;
  const double centreY = top + CellHeight / 2.0;
  constexpr double Gap = DoubleGap;
  std::string shape;
  const int up = strokes / 1000, down = strokes / 100 % 10, toLeft = strokes / 10 % 10,
            toRight = strokes % 10;
  auto vertical = [&](int weight, double toY) {
    if (weight == 1) shape += Line(centreX, centreY, centreX, toY, colour);
    if (weight == 2) {
      const double fromY = centreY + (toY < centreY ? Gap : -Gap);
      shape += Line(centreX - Gap, fromY, centreX - Gap, toY, colour);
      shape += Line(centreX + Gap, fromY, centreX + Gap, toY, colour);
    }
  };
  auto horizontal = [&](int weight, double toX) {
    if (weight == 1) shape += Line(centreX, centreY, toX, centreY, colour);
    if (weight == 2) {
      const double fromX = centreX + (toX < centreX ? Gap : -Gap);
      shape += Line(fromX, centreY - Gap, toX, centreY - Gap, colour);
      shape += Line(fromX, centreY + Gap, toX, centreY + Gap, colour);
    }
  };
  vertical(up, top);
  vertical(down, top + CellHeight);
  horizontal(toLeft, left);
  horizontal(toRight, left + CellWidth);
  return shape;
}

// Whether a run of the character in one colour is drawn as one shape across its cells.
bool SpansCells(std::uint8_t character) {
  switch (character) {
    case 0xB0:
    case 0xB1:
    case 0xB2:
    case 0xDB:
    case 0xDC:
    case 0xDF:
    case 0xC4:
    case 0xCD:
      return true;
    default:
      return false;
  }
}

// The block characters as the part of their cells they fill, the shades as the foreground over
// the background at their density, and the horizontal lines across their cells; nothing for
// other characters.
std::string RunShape(std::uint8_t character, int cells, double left, double top,
                     const char* colour) {
  const double w = CellWidth * cells, h = CellHeight;
  const double centreY = top + h / 2, right = left + w;
  switch (character) {
    case 0xDB:
      return Rect(left, top, w, h, colour);
    case 0xDC:
      return Rect(left, centreY, w, h / 2, colour);
    case 0xDD:
      return Rect(left, top, w / 2, h, colour);
    case 0xDE:
      return Rect(left + w / 2, top, w / 2, h, colour);
    case 0xDF:
      return Rect(left, top, w, h / 2, colour);
    case 0xB0:
      return Rect(left, top, w, h, colour, " fill-opacity=\"0.25\"");
    case 0xB1:
      return Rect(left, top, w, h, colour, " fill-opacity=\"0.5\"");
    case 0xB2:
      return Rect(left, top, w, h, colour, " fill-opacity=\"0.75\"");
    case 0xC4:
      return Line(left, centreY, right, centreY, colour);
    case 0xCD:
      return Line(left, centreY - DoubleGap, right, centreY - DoubleGap, colour) +
             Line(left, centreY + DoubleGap, right, centreY + DoubleGap, colour);
    default:
      return "";
  }
}

// The characters that XML reads as markup, escaped; none for the others.
const char* XmlEscape(char32_t codePoint) {
  if (codePoint == '&') return "&amp;";
  if (codePoint == '<') return "&lt;";
  if (codePoint == '>') return "&gt;";
  return nullptr;
}

// A code point as XML text: ASCII as itself, the rest as character references.
std::string XmlCharacter(char32_t codePoint) {
  if (const char* escaped = XmlEscape(codePoint)) return escaped;
  if (codePoint > ' ' && codePoint < 0x7F) return std::string(1, static_cast<char>(codePoint));
  return "&#" + std::to_string(static_cast<unsigned>(codePoint)) + ";";
}

// UTF-8 text as XML text: as it is but for the markup characters.
std::string XmlText(std::string_view text) {
  std::string xml;
  for (char byte : text) {
    const char* escaped = XmlEscape(static_cast<unsigned char>(byte));
    xml += escaped != nullptr ? std::string(escaped) : std::string(1, byte);
  }
  return xml;
}

}  // namespace

std::string ScreenAsSvg(const ScreenModel& screen, std::string_view title) {
  const int width = ScreenColumns * CellWidth;
  const int height = screen.Rows() * CellHeight;
  std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(width) +
                    "\" height=\"" + std::to_string(height) + "\" viewBox=\"0 0 " +
                    std::to_string(width) + " " + std::to_string(height) + "\">\n<title>" +
                    XmlText(title) + "</title>\n";
  svg += Rect(0, 0, width, height, PcColours[0]);
  std::string shapes = "<g stroke-width=\"1.5\" shape-rendering=\"crispEdges\">\n";
  std::string text =
      "<g font-family=\"DejaVu Sans Mono, Menlo, Consolas, Liberation Mono, monospace\" "
      "font-size=\"" +
      std::to_string(FontSize) + "\">\n";
  for (int row = 1; row <= screen.Rows(); ++row) {
    const double top = (row - 1) * CellHeight;
    // The backgrounds of the row, a rectangle for each run of one colour.
    for (int column = 1; column <= ScreenColumns;) {
      const int background = AttributeBackground(screen.Cell(column, row).Attribute);
      int end = column;
      while (end + 1 <= ScreenColumns &&
             AttributeBackground(screen.Cell(end + 1, row).Attribute) == background)
        ++end;
      if (background != 0)
        svg += Rect((column - 1) * CellWidth, top, (end - column + 1) * CellWidth, CellHeight,
                    PcColours[static_cast<std::size_t>(background)]);
      column = end + 1;
    }
    // The glyphs, one text element for each run of neighbouring glyphs in one colour, every
    // glyph placed at the left edge of its own cell: a monospace font's glyphs are about as
    // wide as a cell, and renderers differ in anchoring a glyph's centre within a run.
    std::string positions, glyphs;
    const char* runColour = nullptr;
    auto endRun = [&] {
      if (runColour != nullptr)
        text += "<text x=\"" + positions + "\" y=\"" + Number(top + Baseline) + "\" fill=\"" +
                runColour + "\">" + glyphs + "</text>\n";
      positions.clear();
      glyphs.clear();
      runColour = nullptr;
    };
    for (int column = 1; column <= ScreenColumns; ++column) {
      const ScreenCell& cell = screen.Cell(column, row);
      const char* colour = PcColours[static_cast<std::size_t>(AttributeForeground(cell.Attribute))];
      const double left = (column - 1) * CellWidth;
      int cells = 1;
      if (SpansCells(cell.Character)) {
        while (column + cells <= ScreenColumns && screen.Cell(column + cells, row) == cell) ++cells;
      }
      const std::string run = RunShape(cell.Character, cells, left, top, colour);
      const int strokes = BoxStrokes(cell.Character);
      const char32_t codePoint = Cp437ToUnicode[cell.Character];
      if (!run.empty() || strokes != 0 || codePoint == 0 || codePoint == ' ' || codePoint == 0xA0) {
        endRun();
        shapes += run.empty() && strokes != 0 ? BoxShape(strokes, left, top, colour) : run;
        column += cells - 1;
        continue;
      }
      if (runColour != colour) endRun();
      runColour = colour;
      positions += (positions.empty() ? "" : " ") + Number(left);
      glyphs += XmlCharacter(codePoint);
    }
    endRun();
  }
  svg += shapes + "</g>\n" + text + "</g>\n</svg>\n";
  return svg;
}
