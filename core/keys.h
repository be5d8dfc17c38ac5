// The keys the editors read, by name, as KeyCode values: an ordinary key is
// its byte (1..255), an extended key 256 + its PC scan code, which a backend
// delivers as a 0 byte followed by that scan code. Only the codes the editors
// bind are named; everything else still arrives and is ignored.
#pragma once

#include <cstdint>

// -1 no key; 1..255 an ordinary key's byte; 256 + scan code an extended key.
using KeyCode = int16_t;
constexpr KeyCode NoKey = -1;

constexpr KeyCode ExtendedKey(uint8_t scan) { return static_cast<KeyCode>(256 + scan); }
// The scan code a backend sends after the 0 byte of an extended key.
constexpr uint8_t ScanCodeOf(KeyCode key) { return static_cast<uint8_t>(key - 256); }

constexpr KeyCode KeyCtrlC = 3;
constexpr KeyCode KeyEnter = 13;
constexpr KeyCode KeyCtrlS = 19;
constexpr KeyCode KeyCtrlV = 22;
constexpr KeyCode KeyCtrlX = 24;
constexpr KeyCode KeyCtrlY = 25;
constexpr KeyCode KeyCtrlZ = 26;
constexpr KeyCode KeyEsc = 27;
constexpr KeyCode KeyUpperG = 'G';
constexpr KeyCode KeyLowerG = 'g';
constexpr KeyCode KeyAltR = ExtendedKey(19);
constexpr KeyCode KeyAltI = ExtendedKey(23);
constexpr KeyCode KeyAltH = ExtendedKey(35);
constexpr KeyCode KeyAltX = ExtendedKey(45);
constexpr KeyCode KeyAltV = ExtendedKey(47);
constexpr KeyCode KeyF1 = ExtendedKey(59);
constexpr KeyCode KeyHome = ExtendedKey(71);
constexpr KeyCode KeyUp = ExtendedKey(72);
constexpr KeyCode KeyPgUp = ExtendedKey(73);
constexpr KeyCode KeyLeft = ExtendedKey(75);
constexpr KeyCode KeyRight = ExtendedKey(77);
constexpr KeyCode KeyEnd = ExtendedKey(79);
constexpr KeyCode KeyDown = ExtendedKey(80);
constexpr KeyCode KeyPgDn = ExtendedKey(81);
constexpr KeyCode KeyCtrlEnd = ExtendedKey(117);
constexpr KeyCode KeyCtrlHome = ExtendedKey(119);
constexpr KeyCode KeyAltUp = ExtendedKey(152);
constexpr KeyCode KeyAltLeft = ExtendedKey(155);
constexpr KeyCode KeyAltRight = ExtendedKey(157);
constexpr KeyCode KeyAltDown = ExtendedKey(160);

// The names scripts may give these keys ("key Esc" in a headless script).
struct KeyName {
  const char* Name;
  KeyCode Key;
};
constexpr KeyName KeyNames[] = {
    {"CtrlC", KeyCtrlC},     {"CtrlV", KeyCtrlV},       {"CtrlX", KeyCtrlX},       {"CtrlZ", KeyCtrlZ},
    {"Esc", KeyEsc},         {"AltX", KeyAltX},         {"Up", KeyUp},             {"PgUp", KeyPgUp},
    {"Left", KeyLeft},       {"Right", KeyRight},       {"Down", KeyDown},         {"PgDn", KeyPgDn},
    {"AltUp", KeyAltUp},     {"AltLeft", KeyAltLeft},   {"AltRight", KeyAltRight}, {"AltDown", KeyAltDown},
    {"CtrlS", KeyCtrlS},     {"Enter", KeyEnter},       {"Home", KeyHome},         {"End", KeyEnd},
    {"CtrlHome", KeyCtrlHome}, {"CtrlEnd", KeyCtrlEnd}, {"G", KeyUpperG},       {"g", KeyLowerG},
    {"AltH", KeyAltH},       {"AltV", KeyAltV},         {"AltR", KeyAltR},         {"AltI", KeyAltI},
    {"CtrlY", KeyCtrlY},     {"F1", KeyF1},
};
