// An 80x25 screen as a picture: the cells of the screen model drawn as SVG, each in its PC
// colours, the code page 437 glyphs as text, and the block and box-drawing characters as shapes,
// so that frames join up and blocks fill their cells whatever font the viewer has.
#pragma once

#include <string>
#include <string_view>

#include "platform/text/screen_model.h"

// The picture of the screen, titled for readers that show no image.
std::string ScreenAsSvg(const ScreenModel& screen, std::string_view title);
