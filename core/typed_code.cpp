// The digits typed towards a code, and going to it through the view.
#include "core/typed_code.h"

#include <cstdlib>

#include "core/editor_view.h"
#include "core/glyph_views.h"

namespace {

// The digits typed so far; empty when no code is being typed.
std::string TypedCode;

}  // namespace

int16_t CodeDigitOf(KeyCode key) {
  if (View.GoToCode == nullptr) return -1;
  int16_t value = -1;
  if (key >= '0' && key <= '9') value = static_cast<int16_t>(key - '0');
  if (key >= 'a' && key <= 'f') value = static_cast<int16_t>(key - 'a' + 10);
  if (key >= 'A' && key <= 'F') value = static_cast<int16_t>(key - 'A' + 10);
  return value < View.CodeRadix ? value : -1;
}

int16_t TypeCodeDigit(int16_t digit) {
  if (static_cast<int16_t>(TypedCode.size()) < View.CodeDigits) TypedCode += "0123456789ABCDEF"[digit & 15];
  return 1;
}

int16_t GoToTypedCode() {
  if (TypedCode.empty()) return 0;
  unsigned long code = std::strtoul(TypedCode.c_str(), nullptr, View.CodeRadix);
  TypedCode.clear();
  if (code > 0xFFFF || View.GoToCode(static_cast<uint16_t>(code)) == 0) ShowStatusLine("no such code");
  return 1;
}

int16_t CancelCodeTyping() {
  if (TypedCode.empty()) return 0;
  TypedCode.clear();
  return 1;
}

std::string TypedCodeLine() {
  if (TypedCode.empty()) return "";
  std::string shown = TypedCode + "_";
  shown.resize(static_cast<size_t>(View.CodeDigits) + 1, ' ');
  return "  GO TO CODE = " + shown;
}
