// The pictures' drawing of a screen: every cell at its place in its PC colours, text glyphs as
// text, and block and box-drawing characters as shapes that fill or cross their cell.
#include "tests/support/screen_svg.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/text/cp437.h"
#include "platform/text/screen_model.h"

namespace {

bool Holds(const std::string& svg, const std::string& part) {
  return svg.find(part) != std::string::npos;
}

TEST(ScreenSvg, DrawsEachCellAtItsPlaceInItsColours) {
  ScreenModel screen;
  // Bright yellow on blue in the first cell, a full block in grey at column 3 of row 2.
  screen.Feed("\x1b[1;33;44mA&\x1b[0m\x1b[2;3H\xdb");
  const std::string svg = ScreenAsSvg(screen, "A test");
  EXPECT_TRUE(Holds(svg, "width=\"800\" height=\"500\"")) << svg.substr(0, 200);
  EXPECT_TRUE(Holds(svg, "<title>A test</title>"));
  // One rectangle for the run of blue under both characters.
  EXPECT_TRUE(Holds(svg, "<rect x=\"0\" y=\"0\" width=\"20\" height=\"20\" fill=\"#0000AA\"/>"));
  // Both glyphs in one text, each at its own cell.
  EXPECT_TRUE(Holds(svg, "<text x=\"0 10\" y=\"15\" fill=\"#FFFF55\">A&amp;</text>"));
  EXPECT_TRUE(Holds(svg, "<rect x=\"20\" y=\"20\" width=\"10\" height=\"20\" fill=\"#AAAAAA\"/>"));
  EXPECT_FALSE(Holds(svg, "&#9608;")) << "the block is a shape, not a glyph";
}

TEST(ScreenSvg, TakesTheScreensOwnRowsAndEscapesTheTitle) {
  ScreenModel screen(24);
  const std::string svg = ScreenAsSvg(screen, "Scores <May> & June");
  EXPECT_TRUE(Holds(svg, "width=\"800\" height=\"480\"")) << svg.substr(0, 200);
  EXPECT_TRUE(Holds(svg, "<title>Scores &lt;May&gt; &amp; June</title>"));
}

TEST(ScreenSvg, DrawsFramesAsLinesToTheCellsEdges) {
  ScreenModel screen;
  screen.Feed("┌─╗"_cp437);
  const std::string svg = ScreenAsSvg(screen, "Frames");
  // The single corner runs from the centre of its cell down and to the right edge.
  EXPECT_TRUE(Holds(svg, "<line x1=\"5\" y1=\"10\" x2=\"5\" y2=\"20\" stroke=\"#AAAAAA\"/>"));
  EXPECT_TRUE(Holds(svg, "<line x1=\"5\" y1=\"10\" x2=\"10\" y2=\"10\" stroke=\"#AAAAAA\"/>"));
  // The single line crosses its cell; the double corner's strokes reach the left edge twice.
  EXPECT_TRUE(Holds(svg, "<line x1=\"10\" y1=\"10\" x2=\"20\" y2=\"10\""));
  EXPECT_TRUE(Holds(svg, "x2=\"20\" y2=\"8\" stroke"));
  EXPECT_TRUE(Holds(svg, "x2=\"20\" y2=\"12\" stroke"));
  EXPECT_FALSE(Holds(svg, "<text")) << "no frame character is drawn as a glyph";
}

TEST(ScreenSvg, DrawsARunOfOneBlockOrLineAsOneShape) {
  ScreenModel screen;
  screen.Feed("\x1b[2;1H\x1b[34m"_cp437);
  screen.Feed("═══░░"_cp437);
  const std::string svg = ScreenAsSvg(screen, "Runs");
  EXPECT_TRUE(Holds(svg, "<line x1=\"0\" y1=\"28\" x2=\"30\" y2=\"28\" stroke=\"#0000AA\"/>"));
  EXPECT_TRUE(Holds(svg, "<line x1=\"0\" y1=\"32\" x2=\"30\" y2=\"32\" stroke=\"#0000AA\"/>"));
  EXPECT_TRUE(Holds(svg,
                    "<rect x=\"30\" y=\"20\" width=\"20\" height=\"20\" fill=\"#0000AA\" "
                    "fill-opacity=\"0.25\"/>"));
}

}  // namespace
