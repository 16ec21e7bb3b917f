// PLACEHOLDER
#include "platform/cp437.h"
const std::array<char32_t, 256> Cp437ToUnicode{};
std::string_view Cp437CharacterAsUtf8(std::uint8_t) {
  return "?";
}
std::string Cp437TextToUtf8(std::string_view t) {
  return std::string(t);
}
int UnicodeToCp437(char32_t) {
  return -1;
}
