/*
 * Escapes text byte by byte for HTML; multi-byte UTF-8 characters pass unchanged, since their
 * bytes are all 0x80 or above.
 */
#include "platform/text/html_text.h"

#include "platform/text/cp437.h"

std::string EscapedForHtml(std::string_view utf8) {
  std::string escaped;
  escaped.reserve(utf8.size());
  for (char c : utf8) {
    switch (c) {
      case '&':
        escaped += "&amp;";
        break;
      case '<':
        escaped += "&lt;";
        break;
      case '>':
        escaped += "&gt;";
        break;
      case '"':
        escaped += "&quot;";
        break;
      case '\'':
        escaped += "&#39;";
        break;
      default:
        escaped += c;
    }
  }
  return escaped;
}

std::string HtmlTextOf(std::string_view cp437Text) {
  // HarmlessText works on code page 437 bytes, so it runs before the conversion to UTF-8.
  return EscapedForHtml(Cp437TextToUtf8(HarmlessText(cp437Text)));
}
