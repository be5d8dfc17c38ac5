// The SDL2 window backend: one resizable window showing the screen at a whole
// scale, the system pointer over it, a queue of PC keyboard bytes, and the
// window's close button, SIGINT and SIGTERM turned into Esc.
#include "sdl_backend.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "device_backend.h"
#include "screen.h"

namespace {

constexpr uint8_t EscByte = 27;
// An idle editor sleeps this long on the event queue between pointer reads:
// short enough that nothing feels late, long enough to leave the core idle.
constexpr Uint32 IdleWaitMs = 10;
// A PC keyboard buffer holds a few keystrokes; a stuck program should not
// gather an unbounded backlog either.
constexpr size_t KeyQueueLimit = 256;

// --- keyboard translation -------------------------------------------------

// Keys that reach a DOS program as 0 followed by a scan code, per modifier.
struct ExtendedKey {
  SDL_Keycode Key;
  uint8_t Plain, Shift, Ctrl, Alt;
};
constexpr ExtendedKey ExtendedKeys[] = {
    {SDLK_F1, 59, 84, 94, 104},     {SDLK_F2, 60, 85, 95, 105},     {SDLK_F3, 61, 86, 96, 106},
    {SDLK_F4, 62, 87, 97, 107},     {SDLK_F5, 63, 88, 98, 108},     {SDLK_F6, 64, 89, 99, 109},
    {SDLK_F7, 65, 90, 100, 110},    {SDLK_F8, 66, 91, 101, 111},    {SDLK_F9, 67, 92, 102, 112},
    {SDLK_F10, 68, 93, 103, 113},   {SDLK_F11, 133, 135, 137, 139}, {SDLK_F12, 134, 136, 138, 140},
    {SDLK_HOME, 71, 71, 119, 151},  {SDLK_UP, 72, 72, 141, 152},    {SDLK_PAGEUP, 73, 73, 132, 153},
    {SDLK_LEFT, 75, 75, 115, 155},  {SDLK_RIGHT, 77, 77, 116, 157}, {SDLK_END, 79, 79, 117, 159},
    {SDLK_DOWN, 80, 80, 145, 160},  {SDLK_PAGEDOWN, 81, 81, 118, 161},
    {SDLK_INSERT, 82, 82, 146, 162}, {SDLK_DELETE, 83, 83, 147, 163},
};

// With Num Lock off the keypad doubles as the cursor block; with it on, its
// digits arrive as text.
struct KeypadKey {
  SDL_Keycode Pad;
  SDL_Keycode Same;
};
constexpr KeypadKey KeypadKeys[] = {
    {SDLK_KP_7, SDLK_HOME}, {SDLK_KP_8, SDLK_UP},     {SDLK_KP_9, SDLK_PAGEUP},
    {SDLK_KP_4, SDLK_LEFT}, {SDLK_KP_6, SDLK_RIGHT},  {SDLK_KP_1, SDLK_END},
    {SDLK_KP_2, SDLK_DOWN}, {SDLK_KP_3, SDLK_PAGEDOWN}, {SDLK_KP_0, SDLK_INSERT},
    {SDLK_KP_PERIOD, SDLK_DELETE},
};

// Control keys that are ordinary bytes, with what Ctrl and Alt make of them
// (Alt gives 0 and a scan code; 0 in a column means the plain byte).
struct ControlKey {
  SDL_Keycode Key;
  uint8_t Plain, ShiftScan, Ctrl, CtrlScan, AltScan;
};
constexpr ControlKey ControlKeys[] = {
    {SDLK_RETURN, 13, 0, 10, 0, 28},  {SDLK_KP_ENTER, 13, 0, 10, 0, 28},
    {SDLK_BACKSPACE, 8, 0, 127, 0, 14}, {SDLK_TAB, 9, 15, 0, 148, 165},
    {SDLK_ESCAPE, 27, 0, 27, 0, 1},
};

// PC scan codes of the letter keys a..z, which Alt with a letter delivers.
constexpr uint8_t LetterScan[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                    49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};

std::deque<uint8_t> Keys;
// Set when a key-down was turned into bytes here, so the text SDL makes of the
// same press (the "x" of Alt-X) is not delivered a second time.
bool SwallowText = false;

void PushByte(uint8_t b) {
  if (Keys.size() < KeyQueueLimit) Keys.push_back(b);
}

void PushExtended(uint8_t scan) {
  if (Keys.size() + 2 > KeyQueueLimit) return;
  Keys.push_back(0);
  Keys.push_back(scan);
}

// Queues the bytes for a key-down; true when the press is dealt with here and
// any text it makes is to be dropped.
bool TranslateKey(const SDL_Keysym& keysym) {
  Uint16 mod = keysym.mod;
  bool shift = (mod & KMOD_SHIFT) != 0;
  bool ctrl = (mod & KMOD_CTRL) != 0;
#ifdef __APPLE__
  ctrl = ctrl || (mod & KMOD_GUI) != 0;
#endif
  bool alt = (mod & KMOD_ALT) != 0;
  // Ctrl with Alt is how some systems spell AltGr: leave such presses to text.
  if (ctrl && alt) ctrl = alt = false;

  SDL_Keycode key = keysym.sym;
  if ((mod & KMOD_NUM) == 0) {
    for (const KeypadKey& k : KeypadKeys)
      if (k.Pad == key) key = k.Same;
  }
  for (const ExtendedKey& k : ExtendedKeys) {
    if (k.Key != key) continue;
    PushExtended(alt ? k.Alt : ctrl ? k.Ctrl : shift ? k.Shift : k.Plain);
    return true;
  }
  for (const ControlKey& k : ControlKeys) {
    if (k.Key != key) continue;
    if (alt)
      PushExtended(k.AltScan);
    else if (ctrl && k.CtrlScan)
      PushExtended(k.CtrlScan);
    else if (ctrl)
      PushByte(k.Ctrl);
    else if (shift && k.ShiftScan)
      PushExtended(k.ShiftScan);
    else
      PushByte(k.Plain);
    return true;
  }
  if (!ctrl && !alt) return false;

  if (key >= SDLK_a && key <= SDLK_z) {
    if (alt)
      PushExtended(LetterScan[key - SDLK_a]);
    else
      PushByte(static_cast<uint8_t>(key - SDLK_a + 1));
  } else if (ctrl) {
    switch (key) {
      case SDLK_LEFTBRACKET: PushByte(27); break;
      case SDLK_BACKSLASH: PushByte(28); break;
      case SDLK_RIGHTBRACKET: PushByte(29); break;
      case SDLK_SPACE: PushByte(32); break;
      default: break;
    }
  } else {
    switch (key) {
      case SDLK_1: case SDLK_2: case SDLK_3: case SDLK_4: case SDLK_5:
      case SDLK_6: case SDLK_7: case SDLK_8: case SDLK_9:
        PushExtended(static_cast<uint8_t>(120 + key - SDLK_1));
        break;
      case SDLK_0: PushExtended(129); break;
      case SDLK_MINUS: PushExtended(130); break;
      case SDLK_EQUALS: PushExtended(131); break;
      case SDLK_SPACE: PushExtended(57); break;
      default: break;
    }
  }
  // Whatever else Ctrl or Alt is held with makes no byte, and no text either.
  return true;
}

// Queues typed text: ASCII only, as the console's keyboard knows no other.
void PushText(const char* text) {
  for (const char* p = text; *p != '\0'; p++) {
    auto c = static_cast<unsigned char>(*p);
    if (c >= 32 && c < 127) PushByte(c);
  }
}

// --- signals ----------------------------------------------------------------

std::atomic<int> SignalsCaught{0};
struct sigaction SavedInt;
struct sigaction SavedTerm;

extern "C" void OnSignal(int) { SignalsCaught.fetch_add(1, std::memory_order_relaxed); }

void InstallSignals() {
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = OnSignal;
  // The program's own reads and writes carry on; the event wait wakes anyway.
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, &SavedInt);
  sigaction(SIGTERM, &action, &SavedTerm);
}

void RestoreSignals() {
  sigaction(SIGINT, &SavedInt, nullptr);
  sigaction(SIGTERM, &SavedTerm, nullptr);
}

// Each SIGINT or SIGTERM asks the program to leave, as Esc does.
void TakeSignals() {
  for (int n = SignalsCaught.exchange(0); n > 0; n--) PushByte(EscByte);
}

// --- the window -------------------------------------------------------------

std::string ProgramName;
std::string Title;

SDL_Window* Window = nullptr;
SDL_Renderer* Renderer = nullptr;
SDL_Texture* Texture = nullptr;
std::vector<uint32_t> Staging;

// Window size in the units pointer events use, and the drawable's pixels.
int WindowWidth = ScreenWidth, WindowHeight = ScreenHeight;
int OutputWidth = ScreenWidth, OutputHeight = ScreenHeight;
ScreenPlacement Placement = {1, 0, 0};

uint8_t Shown[ScreenBytes];
bool PresentDue = false;
Uint64 LastPresent = 0;
Uint64 FrameTicks = 0;

int PointerX = 0, PointerY = 0;
uint8_t ButtonsHeld = 0;
// Buttons pressed since the last read: a click quicker than one read still
// shows as a press once.
uint8_t ButtonsPressed = 0;

void UpdateGeometry() {
  SDL_GetWindowSize(Window, &WindowWidth, &WindowHeight);
  if (SDL_GetRendererOutputSize(Renderer, &OutputWidth, &OutputHeight) != 0) {
    OutputWidth = WindowWidth;
    OutputHeight = WindowHeight;
  }
  Placement = PlaceScreen(OutputWidth, OutputHeight);
}

uint8_t ButtonBit(Uint8 button) {
  return button == SDL_BUTTON_LEFT ? 1 : button == SDL_BUTTON_RIGHT ? 2 : 0;
}

void HandleEvent(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT:
      PushByte(EscByte);
      break;
    case SDL_KEYDOWN:
      SwallowText = TranslateKey(event.key.keysym);
      break;
    case SDL_TEXTINPUT:
      if (SwallowText)
        SwallowText = false;
      else
        PushText(event.text.text);
      break;
    case SDL_MOUSEMOTION:
      PointerX = event.motion.x;
      PointerY = event.motion.y;
      break;
    case SDL_MOUSEBUTTONDOWN:
      PointerX = event.button.x;
      PointerY = event.button.y;
      ButtonsHeld |= ButtonBit(event.button.button);
      ButtonsPressed |= ButtonBit(event.button.button);
      break;
    case SDL_MOUSEBUTTONUP:
      PointerX = event.button.x;
      PointerY = event.button.y;
      ButtonsHeld &= static_cast<uint8_t>(~ButtonBit(event.button.button));
      break;
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) UpdateGeometry();
      if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
          event.window.event == SDL_WINDOWEVENT_EXPOSED)
        PresentDue = true;
      break;
    default:
      break;
  }
}

// Handles every waiting event; true when there was at least one.
bool PumpEvents() {
  bool any = false;
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
    HandleEvent(event);
    any = true;
  }
  TakeSignals();
  return any;
}

void Present(const uint8_t* screen) {
  void* pixels = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(Texture, nullptr, &pixels, &pitch) == 0) {
    constexpr int rowBytes = ScreenWidth * 4;
    if (pitch == rowBytes) {
      ConvertScreen(screen, static_cast<uint32_t*>(pixels));
    } else {
      ConvertScreen(screen, Staging.data());
      for (int y = 0; y < ScreenHeight; y++)
        std::memcpy(static_cast<uint8_t*>(pixels) + y * pitch, Staging.data() + y * ScreenWidth,
                    rowBytes);
    }
    SDL_UnlockTexture(Texture);
  }
  SDL_SetRenderDrawColor(Renderer, 0, 0, 0, 255);
  SDL_RenderClear(Renderer);
  SDL_Rect target = {Placement.Left, Placement.Top, ScreenWidth * Placement.Scale,
                     ScreenHeight * Placement.Scale};
  SDL_RenderCopy(Renderer, Texture, nullptr, &target);
  SDL_RenderPresent(Renderer);
  std::memcpy(Shown, screen, ScreenBytes);
  PresentDue = false;
  LastPresent = SDL_GetPerformanceCounter();
}

bool FrameElapsed() { return SDL_GetPerformanceCounter() - LastPresent >= FrameTicks; }

// Whole milliseconds, rounded up, until another present is allowed.
Uint32 MsUntilNextFrame() {
  Uint64 elapsed = SDL_GetPerformanceCounter() - LastPresent;
  if (elapsed >= FrameTicks) return 0;
  Uint64 frequency = SDL_GetPerformanceFrequency();
  return static_cast<Uint32>(((FrameTicks - elapsed) * 1000 + frequency - 1) / frequency);
}

void DestroyWindow() {
  if (Texture != nullptr) SDL_DestroyTexture(Texture);
  if (Renderer != nullptr) SDL_DestroyRenderer(Renderer);
  if (Window != nullptr) SDL_DestroyWindow(Window);
  Texture = nullptr;
  Renderer = nullptr;
  Window = nullptr;
}

bool Fail(const char* what) {
  std::fprintf(stderr, "%s: %s: %s\n", ProgramName.c_str(), what, SDL_GetError());
  DestroyWindow();
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  return false;
}

bool Open() {
  // The backend turns SIGINT and SIGTERM into Esc itself, below.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // An editor is no game: let the screen saver and compositor be.
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  // A click that focuses the window is a click too, and a drag keeps the
  // pointer after it leaves the window.
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  SDL_SetHint(SDL_HINT_MOUSE_AUTO_CAPTURE, "1");
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");

  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return Fail("no display for a window");

  int scale = 1;
  SDL_Rect usable;
  if (SDL_GetDisplayUsableBounds(0, &usable) == 0) scale = PlaceScreen(usable.w, usable.h).Scale;
  Window = SDL_CreateWindow(Title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                            ScreenWidth * scale, ScreenHeight * scale,
                            SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (Window == nullptr) return Fail("cannot open a window");
  SDL_SetWindowMinimumSize(Window, ScreenWidth, ScreenHeight);
  Renderer = SDL_CreateRenderer(Window, -1, 0);
  if (Renderer == nullptr) Renderer = SDL_CreateRenderer(Window, -1, SDL_RENDERER_SOFTWARE);
  if (Renderer == nullptr) return Fail("cannot draw in the window");
  Texture = SDL_CreateTexture(Renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                              ScreenWidth, ScreenHeight);
  if (Texture == nullptr) return Fail("cannot make the window's picture");
  Staging.assign(static_cast<size_t>(ScreenWidth) * ScreenHeight, BlackPixel);

  SDL_DisplayMode mode;
  int refresh = 60;
  if (SDL_GetWindowDisplayMode(Window, &mode) == 0 && mode.refresh_rate > 0)
    refresh = mode.refresh_rate;
  FrameTicks = SDL_GetPerformanceFrequency() / static_cast<Uint64>(refresh);
  UpdateGeometry();

  // Until the first motion event, the pointer is wherever the system has it.
  int globalX = 0, globalY = 0, windowX = 0, windowY = 0;
  SDL_GetGlobalMouseState(&globalX, &globalY);
  SDL_GetWindowPosition(Window, &windowX, &windowY);
  PointerX = globalX - windowX;
  PointerY = globalY - windowY;
  ButtonsHeld = ButtonsPressed = 0;

  Keys.clear();
  SwallowText = false;
  PresentDue = true;
  LastPresent = SDL_GetPerformanceCounter() - FrameTicks;
  SDL_StartTextInput();
  SignalsCaught.store(0);
  InstallSignals();
  return true;
}

void Close() {
  RestoreSignals();
  SDL_StopTextInput();
  DestroyWindow();
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  Keys.clear();
}

PointerReport ReadPointer(const uint8_t* screen) {
  bool arrived = PumpEvents();
  if (!PresentDue && std::memcmp(screen, Shown, ScreenBytes) != 0) PresentDue = true;
  if (PresentDue && FrameElapsed()) {
    Present(screen);
  } else if (!arrived) {
    // Nothing to do now: sleep on the event queue, until the next frame when
    // a change is waiting to be shown.
    Uint32 wait = PresentDue ? std::min(MsUntilNextFrame(), IdleWaitMs) : IdleWaitMs;
    SDL_Event event;
    if (wait > 0 && SDL_WaitEventTimeout(&event, static_cast<int>(wait))) {
      HandleEvent(event);
      PumpEvents();
    } else {
      TakeSignals();
    }
    if (PresentDue && FrameElapsed()) Present(screen);
  }

  // Window units to drawable pixels (they differ on high-density displays).
  int x = WindowWidth > 0 ? PointerX * OutputWidth / WindowWidth : PointerX;
  int y = WindowHeight > 0 ? PointerY * OutputHeight / WindowHeight : PointerY;
  ScreenPoint point = ScreenPointAt(Placement, x, y);
  PointerReport report = {point.X, point.Y, static_cast<uint8_t>(ButtonsHeld | ButtonsPressed)};
  ButtonsPressed = 0;
  return report;
}

int16_t PollKeyByte() {
  // A program that only reads keys still gets them.
  if (Keys.empty() && Window != nullptr) PumpEvents();
  if (Keys.empty()) return -1;
  uint8_t b = Keys.front();
  Keys.pop_front();
  return b;
}

constexpr DeviceBackend SdlBackend = {Open, Close, ReadPointer, PollKeyByte};

// Each byte of the screen as its eight pixels, leftmost first.
struct ExpandedBytes {
  uint32_t Pixels[256][8];
};
constexpr ExpandedBytes ExpandBytes() {
  ExpandedBytes table{};
  for (int b = 0; b < 256; b++)
    for (int i = 0; i < 8; i++) table.Pixels[b][i] = (b & (0x80 >> i)) ? WhitePixel : BlackPixel;
  return table;
}
constexpr ExpandedBytes Expanded = ExpandBytes();

int FloorDiv(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

int16_t Clamp(int v, int high) { return static_cast<int16_t>(v < 0 ? 0 : v > high ? high : v); }

}  // namespace

void UseSdlBackend(const char* programName, const char* fileName) {
  ProgramName = programName;
  Title = programName;
  if (fileName != nullptr) Title = Title + " - " + fileName;
  InstallDeviceBackend(&SdlBackend);
}

void ConvertScreen(const uint8_t* screen, uint32_t* pixels) {
  for (int i = 0; i < ScreenBytes; i++)
    std::memcpy(pixels + 8 * i, Expanded.Pixels[screen[i]], sizeof Expanded.Pixels[0]);
}

ScreenPlacement PlaceScreen(int width, int height) {
  int scale = std::min(width / ScreenWidth, height / ScreenHeight);
  if (scale < 1) scale = 1;
  return {scale, FloorDiv(width - ScreenWidth * scale, 2), FloorDiv(height - ScreenHeight * scale, 2)};
}

ScreenPoint ScreenPointAt(const ScreenPlacement& placement, int x, int y) {
  return {Clamp(FloorDiv(x - placement.Left, placement.Scale), ScreenWidth - 1),
          Clamp(FloorDiv(y - placement.Top, placement.Scale), ScreenHeight - 1)};
}
