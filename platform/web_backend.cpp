// The web page backend: the screen painted into the page's canvas, the
// pointer and the keys as the page's events report them, turned into the
// bytes a PC keyboard hands a DOS program, and the browser given control at
// every pointer read: for a moment when input waits, else until the next
// event, so that an idle editor costs the page nothing. The page's side of it
// (its listeners, the canvas, the waiting) is web_backend.js.
#include "platform/web_backend.h"

#include <emscripten.h>

#include <cstdio>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "core/device_backend.h"
#include "core/keys.h"
#include "core/screen.h"
#include "platform/pc_keyboard.h"
#include "platform/pointer_buttons.h"

namespace {

// --- keyboard translation -------------------------------------------------

// The page's keys that have bytes of their own on a PC keyboard, by the
// name the page gives the key.
struct NamedKey {
  const char* Key;
  PcKey Pc;
};
constexpr NamedKey NamedKeys[] = {
    {"F1", PcKey::F1},           {"F2", PcKey::F2},         {"F3", PcKey::F3},
    {"F4", PcKey::F4},           {"F5", PcKey::F5},         {"F6", PcKey::F6},
    {"F7", PcKey::F7},           {"F8", PcKey::F8},         {"F9", PcKey::F9},
    {"F10", PcKey::F10},         {"F11", PcKey::F11},       {"F12", PcKey::F12},
    {"Home", PcKey::Home},       {"ArrowUp", PcKey::Up},    {"PageUp", PcKey::PageUp},
    {"ArrowLeft", PcKey::Left},  {"ArrowRight", PcKey::Right}, {"End", PcKey::End},
    {"ArrowDown", PcKey::Down},  {"PageDown", PcKey::PageDown}, {"Insert", PcKey::Insert},
    {"Delete", PcKey::Delete},   {"Enter", PcKey::Enter},   {"Backspace", PcKey::Backspace},
    {"Tab", PcKey::Tab},         {"Escape", PcKey::Escape},
};

// The modifier bits the page sends with a key.
constexpr int ShiftHeld = 1, CtrlHeld = 2, AltHeld = 4, AltGraphHeld = 8;

// Everything a run changes, in one record: Open starts each run from a fresh
// one.
struct WebRun {
  std::deque<uint8_t> Keys;
  // The screen as the canvas shows it now, and whether the canvas is to be
  // painted whole (its first frame).
  uint8_t Shown[ScreenBytes] = {};
  bool RepaintDue = true;
  // The canvas's pixels, four bytes each, as the page's image data takes them.
  std::vector<uint8_t> Pixels;

  int16_t PointerX = 0, PointerY = 0;
  PointerButtons Buttons;
  // The browser had control at the last pointer read and no key read has come
  // since. Once a key read has come, the program is taking keys from the
  // queue, one a pass, so keys left waiting are not to wait for an event.
  bool EventsGathered = false;
};

WebRun Run;
std::string ProgramName;
// The key the page reports, by its name and by its place on the keyboard
// (KeyA...), written here by the page before it calls WebKeyDown.
char PageKeyName[64];
char PageKeyPlace[64];

void PushByte(uint8_t b) { Run.Keys.push_back(b); }

void Push(const PcBytes& bytes) {
  for (uint8_t i = 0; i < bytes.Count; i++) Run.Keys.push_back(bytes.Bytes[i]);
}

// The letter a key stands for, 0..25, as the window takes it: the layout's
// letter, so that Ctrl-Z is the key marked Z on any Latin layout. Only a key
// whose character is not ASCII (Alt on a Mac, which makes other characters
// of the letters; a non-Latin layout) goes by its place on the keyboard
// (KeyA...); a key that gives another ASCII character is no letter.
int LetterOf(const char* key, const char* place) {
  bool oneCharacter = key[0] != '\0' && key[1] == '\0';
  if (oneCharacter && key[0] >= 'a' && key[0] <= 'z') return key[0] - 'a';
  if (oneCharacter && key[0] >= 'A' && key[0] <= 'Z') return key[0] - 'A';
  if (oneCharacter && static_cast<unsigned char>(key[0]) < 128) return -1;
  if (std::strncmp(place, "Key", 3) == 0 && place[3] >= 'A' && place[3] <= 'Z' && place[4] == '\0')
    return place[3] - 'A';
  return -1;
}

// Queues the bytes for a key press; true when the press made any, or is one
// the editor takes for itself with no byte (Ctrl or Alt with other keys), so
// that the page does not act on it too.
bool TranslateKey(const char* key, const char* place, int mods) {
  bool shift = (mods & ShiftHeld) != 0;
  bool ctrl = (mods & CtrlHeld) != 0;
  bool alt = (mods & AltHeld) != 0;
  // AltGr, or Ctrl with Alt as some systems spell it: the key's character is
  // what the user means.
  if ((mods & AltGraphHeld) != 0 || (ctrl && alt)) ctrl = alt = false;

  for (const NamedKey& k : NamedKeys) {
    if (std::strcmp(k.Key, key) != 0) continue;
    Push(PcKeyBytes(k.Pc, shift, ctrl, alt));
    return true;
  }
  bool oneCharacter = key[0] != '\0' && key[1] == '\0';
  if (!ctrl && !alt) {
    // Typed text: ASCII only, as the console's keyboard knows no other.
    auto c = static_cast<unsigned char>(key[0]);
    if (!oneCharacter || c < 32 || c >= 127) return false;
    PushByte(c);
    return true;
  }

  int letter = LetterOf(key, place);
  if (letter >= 0) {
    Push(PcCharacterBytes(static_cast<char>('a' + letter), ctrl, alt));
    return true;
  }
  if (!oneCharacter) return false;  // Ctrl or Alt alone, or with a key of no byte
  Push(PcCharacterBytes(key[0], ctrl, alt));
  // Whatever else Ctrl or Alt is held with makes no byte, and the page leaves
  // it alone too.
  return true;
}

// --- the page's side --------------------------------------------------------

// The canvas is there to draw in: the page's listeners are attached.
EM_JS(int, AttachPage, (), { return Module.glyfDevices.attach() ? 1 : 0; });
EM_JS(void, DetachPage, (), { Module.glyfDevices.detach(); });
EM_JS(void, ShowLines, (const uint8_t* pixels, int first, int last),
      { Module.glyfDevices.present(pixels, first, last); });
EM_JS(void, ShowTitle, (const char* title), { Module.glyfDevices.title(UTF8ToString(title)); });
// The browser's clipboard: written as the program copies; read when the
// program pastes, while the key or press that pasted still lets a page ask.
// The text read waits on the page's side until it is copied into memory.
EM_JS(void, WritePageClipboard, (const char* text), { Module.glyfDevices.writeClipboard(UTF8ToString(text)); });
EM_ASYNC_JS(int, ReadPageClipboard, (), { return await Module.glyfDevices.readClipboard(); });
EM_JS(void, CopyPageClipboard, (char* into, int size), { Module.glyfDevices.copyClipboard(into, size); });
// Gives the browser control: until the next event of the page when asked to
// wait, else for a moment, so that it paints and takes events in between.
EM_ASYNC_JS(void, GiveBrowserControl, (int untilAnEvent),
            { await Module.glyfDevices.yieldToPage(untilAnEvent != 0); });

// --- painting the canvas ----------------------------------------------------

// Converts screen lines first..last into the canvas's pixels, a set bit white.
void ConvertLines(const uint8_t* screen, int first, int last) {
  static constexpr uint8_t White[4] = {255, 255, 255, 255}, Black[4] = {0, 0, 0, 255};
  uint8_t* out = Run.Pixels.data() + static_cast<size_t>(first) * ScreenWidth * 4;
  for (int i = first * ScreenRowBytes; i < (last + 1) * ScreenRowBytes; i++)
    for (unsigned mask = 0x80; mask != 0; mask >>= 1, out += 4) std::memcpy(out, (screen[i] & mask) ? White : Black, 4);
}

// Shows the screen's lines that differ from what the canvas shows, as one
// band from the first to the last of them; false when none did.
bool Present(const uint8_t* screen) {
  int first = 0, last = ScreenHeight - 1;
  if (!Run.RepaintDue) {
    while (first < ScreenHeight &&
           std::memcmp(screen + first * ScreenRowBytes, Run.Shown + first * ScreenRowBytes, ScreenRowBytes) == 0)
      first++;
    if (first == ScreenHeight) return false;
    while (std::memcmp(screen + last * ScreenRowBytes, Run.Shown + last * ScreenRowBytes, ScreenRowBytes) == 0) last--;
  }
  Run.RepaintDue = false;
  ConvertLines(screen, first, last);
  std::memcpy(Run.Shown + first * ScreenRowBytes, screen + first * ScreenRowBytes,
              static_cast<size_t>(last - first + 1) * ScreenRowBytes);
  ShowLines(Run.Pixels.data(), first, last);
  return true;
}

// --- the seam -----------------------------------------------------------------

bool Open() {
  Run = WebRun();
  Run.Pixels.assign(static_cast<size_t>(ScreenWidth) * ScreenHeight * 4, 0);
  if (AttachPage() == 0) {
    std::fprintf(stderr, "%s: no canvas on the page to show the screen in\n", ProgramName.c_str());
    return false;
  }
  return true;
}

void Close() {
  DetachPage();
  Run = WebRun();
}

PointerReport ReadPointer(const uint8_t* screen) {
  // What a pass drew (the first pass, which finishes the start-up's screen,
  // or one that answered an event) is shown here, at the next read; the
  // browser is then given only a moment, so that the pass after it runs too
  // and the page never sleeps on a screen the loop has not finished.
  bool drawn = Present(screen);
  // With every press and release reported and no keys waiting to be read,
  // sleep until the page has an event: an idle editor never wakes. A loop
  // that reads only the pointer (a button held down) sleeps too, whatever
  // keys wait for it. Presses and releases not yet reported are reported
  // first, without waiting for another event.
  bool reported = !ButtonsToReport(Run.Buttons);
  GiveBrowserControl(!drawn && reported && (Run.Keys.empty() || Run.EventsGathered) ? 1 : 0);
  Run.EventsGathered = true;
  ButtonsReport buttons = ReportButtons(Run.Buttons, Run.PointerX, Run.PointerY);
  return {static_cast<int16_t>(buttons.X), static_cast<int16_t>(buttons.Y), buttons.Buttons};
}

int16_t PollKeyByte() {
  Run.EventsGathered = false;
  if (Run.Keys.empty()) return -1;
  uint8_t b = Run.Keys.front();
  Run.Keys.pop_front();
  return b;
}

void SetTitle(const char* title) { ShowTitle(title); }

void PutClipboard(const char* text) { WritePageClipboard(text); }

bool ReadClipboard(std::string& text) {
  int bytes = ReadPageClipboard();
  if (bytes < 0) return false;
  std::vector<char> into(static_cast<size_t>(bytes) + 1);
  CopyPageClipboard(into.data(), static_cast<int>(into.size()));
  text.assign(into.data());
  return true;
}

constexpr DeviceBackend WebBackend = {Open, Close, ReadPointer, PollKeyByte, SetTitle, PutClipboard, ReadClipboard};

}  // namespace

// What the page's listeners call: where the pointer is on the screen (in its
// pixels, pulled onto it), which buttons are held (bit 0 left, bit 1 right),
// and whether it is on the screen rather than in the margin round it.
extern "C" EMSCRIPTEN_KEEPALIVE void WebPointer(int x, int y, int buttons, int onScreen) {
  Run.PointerX = static_cast<int16_t>(x < 0 ? 0 : x > ScreenWidth - 1 ? ScreenWidth - 1 : x);
  Run.PointerY = static_cast<int16_t>(y < 0 ? 0 : y > ScreenHeight - 1 ? ScreenHeight - 1 : y);
  // The page tells which buttons are held now: those no longer held were
  // let go here, those newly held pressed here.
  auto held = static_cast<uint8_t>(buttons & 3);
  ReleaseButtons(Run.Buttons, static_cast<uint8_t>((Run.Buttons.Held | Run.Buttons.Ignored) & ~held), Run.PointerX,
                 Run.PointerY);
  PressButtons(Run.Buttons, held, Run.PointerX, Run.PointerY, onScreen != 0);
}

// Where the page writes the key's name and place before WebKeyDown.
extern "C" EMSCRIPTEN_KEEPALIVE char* WebKeyName() { return PageKeyName; }
extern "C" EMSCRIPTEN_KEEPALIVE char* WebKeyPlace() { return PageKeyPlace; }

// A key pressed, with the modifier bits (1 Shift, 2 Ctrl, 4 Alt, 8 AltGr);
// 1 when the editor takes it, so the page must not act on it as well.
extern "C" EMSCRIPTEN_KEEPALIVE int WebKeyDown(int mods) {
  PageKeyName[sizeof PageKeyName - 1] = '\0';
  PageKeyPlace[sizeof PageKeyPlace - 1] = '\0';
  return TranslateKey(PageKeyName, PageKeyPlace, mods) ? 1 : 0;
}

void UseWebBackend(const char* programName) {
  ProgramName = programName;
  InstallDeviceBackend(&WebBackend);
}
