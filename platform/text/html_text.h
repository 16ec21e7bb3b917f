// Outside text put into an HTML page: escaped as the page's text or attribute, and the door's
// code page 437 texts shown as every screen shows them, in UTF-8.
#pragma once

#include <string>
#include <string_view>

// A text for an HTML page's text or attribute: & < > " ' as character references.
std::string EscapedForHtml(std::string_view utf8);
// A code page 437 text from outside as a page shows it: controls as "?", as on every screen;
// turned into UTF-8; and escaped.
std::string HtmlTextOf(std::string_view cp437Text);
