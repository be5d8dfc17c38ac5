// The SDL2 window backend: one resizable window showing the screen at a whole
// scale, the system pointer over it, a queue of PC keyboard bytes, the
// window's close button turned into Esc, and SIGINT and SIGTERM ending the
// program at once.
#include "platform/sdl_backend.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <cerrno>
#include <deque>
#include <fcntl.h>
#include <pthread.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "core/device_backend.h"
#include "core/keys.h"
#include "core/screen.h"
#include "platform/pc_keyboard.h"
#include "platform/pointer_buttons.h"
#include "platform/x11_late_wakeups.h"

namespace {

constexpr uint8_t EscByte = KeyEsc;

// --- keyboard translation -------------------------------------------------

// The window's keys that have bytes of their own on a PC keyboard.
struct NamedKey {
  SDL_Keycode Key;
  PcKey Pc;
};
constexpr NamedKey NamedKeys[] = {
    {SDLK_F1, PcKey::F1},         {SDLK_F2, PcKey::F2},         {SDLK_F3, PcKey::F3},
    {SDLK_F4, PcKey::F4},         {SDLK_F5, PcKey::F5},         {SDLK_F6, PcKey::F6},
    {SDLK_F7, PcKey::F7},         {SDLK_F8, PcKey::F8},         {SDLK_F9, PcKey::F9},
    {SDLK_F10, PcKey::F10},       {SDLK_F11, PcKey::F11},       {SDLK_F12, PcKey::F12},
    {SDLK_HOME, PcKey::Home},     {SDLK_UP, PcKey::Up},         {SDLK_PAGEUP, PcKey::PageUp},
    {SDLK_LEFT, PcKey::Left},     {SDLK_RIGHT, PcKey::Right},   {SDLK_END, PcKey::End},
    {SDLK_DOWN, PcKey::Down},     {SDLK_PAGEDOWN, PcKey::PageDown}, {SDLK_INSERT, PcKey::Insert},
    {SDLK_DELETE, PcKey::Delete}, {SDLK_RETURN, PcKey::Enter},  {SDLK_KP_ENTER, PcKey::Enter},
    {SDLK_BACKSPACE, PcKey::Backspace}, {SDLK_TAB, PcKey::Tab}, {SDLK_ESCAPE, PcKey::Escape},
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

// Everything a window run changes, in one record: Open starts each run from a
// fresh one.
struct SdlRun {
  std::deque<uint8_t> Keys;
  // Set when a key-down was turned into bytes here, so the text SDL makes of
  // the same press (the "x" of Alt-X) is not delivered a second time.
  bool SwallowText = false;

  SDL_Window* Window = nullptr;

  // The window's own pixels, which SDL hands to the display system in place.
  // SDL replaces them when the window changes size; what is recorded here
  // tells a replaced picture from the one last painted.
  SDL_Surface* Surface = nullptr;
  void* SurfacePixels = nullptr;
  int SurfaceWidth = 0, SurfaceHeight = 0, SurfacePitch = 0;
  Uint32 SurfaceFormat = SDL_PIXELFORMAT_UNKNOWN;
  // White and black in the surface's own format.
  Uint32 SurfaceWhite = 0, SurfaceBlack = 0;

  // Window size in the units pointer events use; the surface is in pixels
  // (they differ on high-density displays).
  int WindowWidth = ScreenWidth, WindowHeight = ScreenHeight;
  ScreenPlacement Placement = {1, 0, 0};

  // The screen as the window's pixels show it now.
  uint8_t Shown[ScreenBytes] = {};
  // Something is to be shown: the screen differs from Shown, or the window
  // needs painting again.
  bool PresentDue = false;
  // The whole window is to be painted, bars included, not only what changed:
  // its pixels are new (first frame, other size) or were lost (exposed).
  bool RepaintDue = false;
  // The window changed size: its surface and the placement are out of date.
  bool GeometryDue = false;
  // Events were gathered by a pointer read and no key read has come since.
  // Once a key read has come, the program is taking keys from the queue, one
  // a pass, so keys left waiting are not to wait for a wake.
  bool EventsGathered = false;
  Uint64 LastPresent = 0;
  Uint64 FrameTicks = 0;

  int PointerX = 0, PointerY = 0;
  PointerButtons Buttons;
  // The last present did not reach the display; it is tried again a frame on.
  bool PresentFailed = false;
  // ExpandedBytes' table, and the format and scale it was made for.
  std::vector<uint8_t> Expanded;
  Uint32 ExpandedFormat = SDL_PIXELFORMAT_UNKNOWN;
  int ExpandedScale = 0;
};

SdlRun Run;


// A point in window units in the surface's pixels (they differ on
// high-density displays).
struct SurfacePoint {
  int X;
  int Y;
};
SurfacePoint ToSurface(int windowX, int windowY) {
  return {Run.WindowWidth > 0 ? windowX * Run.SurfaceWidth / Run.WindowWidth : windowX,
          Run.WindowHeight > 0 ? windowY * Run.SurfaceHeight / Run.WindowHeight : windowY};
}

// True when the window point lies on the scaled screen, not in the margin.
bool OnScreen(int windowX, int windowY) {
  SurfacePoint at = ToSurface(windowX, windowY);
  const ScreenPlacement& p = Run.Placement;
  return at.X >= p.Left && at.X < p.Left + ScreenWidth * p.Scale && at.Y >= p.Top &&
         at.Y < p.Top + ScreenHeight * p.Scale;
}

// Every key counts: typed ahead or repeated by a held key, each is handled.
void PushByte(uint8_t b) { Run.Keys.push_back(b); }

void Push(const PcBytes& bytes) {
  for (uint8_t i = 0; i < bytes.Count; i++) Run.Keys.push_back(bytes.Bytes[i]);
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
  for (const NamedKey& k : NamedKeys) {
    if (k.Key != key) continue;
    Push(PcKeyBytes(k.Pc, shift, ctrl, alt));
    return true;
  }
  if (!ctrl && !alt) return false;
  // SDL's keycodes of the ASCII keys are their characters.
  if (key > 0 && key < 128) Push(PcCharacterBytes(static_cast<char>(key), ctrl, alt));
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

// SDL's event wait sleeps on through a signal, so the handler wakes it
// through a pipe: a thread of its own waits on the pipe and puts an event in
// SDL's queue, which ends the wait. The handler itself only writes a byte.
int WakePipe[2] = {-1, -1};

extern "C" void OnSignal(int) {
  SignalsCaught.fetch_add(1, std::memory_order_relaxed);
  int saved = errno;
  char byte = 1;
  ssize_t ignored = write(WakePipe[1], &byte, 1);
  (void)ignored;
  errno = saved;
}

// Runs until the pipe's write end is closed, then closes the read end.
void WakeOnSignals(int readEnd) {
  // The signals themselves are the program thread's to take.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  char byte;
  while (read(readEnd, &byte, 1) > 0) {
    SDL_Event event{};
    event.type = SDL_USEREVENT;
    SDL_PushEvent(&event);
  }
  close(readEnd);
}

void InstallSignals() {
  // Detached, the waker never holds up the program's end, however it ends.
  if (pipe2(WakePipe, O_CLOEXEC) == 0) std::thread(WakeOnSignals, WakePipe[0]).detach();
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = OnSignal;
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, &SavedInt);
  sigaction(SIGTERM, &action, &SavedTerm);
}

void RestoreSignals() {
  sigaction(SIGINT, &SavedInt, nullptr);
  sigaction(SIGTERM, &SavedTerm, nullptr);
  // Closing the pipe's write end ends the waker's read, and with it the thread.
  if (WakePipe[1] >= 0) close(WakePipe[1]);
  WakePipe[0] = WakePipe[1] = -1;
}

// A SIGINT or SIGTERM from the terminal ends the program at once, with no
// question about unsaved changes: the one who sent it is not at the window.
void TakeSignals() {
  if (SignalsCaught.exchange(0) > 0) EndProgram(0);
}

// --- the window -------------------------------------------------------------

std::string ProgramName;
std::string Title;


// Takes the window's current surface; a surface other than the one painted
// last is painted whole. False when SDL has none to give (it says why).
bool TakeSurface() {
  SDL_Surface* surface = SDL_GetWindowSurface(Run.Window);
  if (surface == nullptr) return false;
  int bytesPerPixel = surface->format->BytesPerPixel;
  if (bytesPerPixel < 1 || bytesPerPixel > 4) {
    SDL_SetError("the window's pixels are in %s, not whole bytes of up to four",
                 SDL_GetPixelFormatName(surface->format->format));
    return false;
  }
  if (surface != Run.Surface || surface->pixels != Run.SurfacePixels || surface->w != Run.SurfaceWidth ||
      surface->h != Run.SurfaceHeight || surface->pitch != Run.SurfacePitch ||
      surface->format->format != Run.SurfaceFormat) {
    Run.Surface = surface;
    Run.SurfacePixels = surface->pixels;
    Run.SurfaceWidth = surface->w;
    Run.SurfaceHeight = surface->h;
    Run.SurfacePitch = surface->pitch;
    Run.SurfaceFormat = surface->format->format;
    Run.SurfaceWhite = SDL_MapRGB(surface->format, 255, 255, 255);
    Run.SurfaceBlack = SDL_MapRGB(surface->format, 0, 0, 0);
    Run.Placement = PlaceScreen(Run.SurfaceWidth, Run.SurfaceHeight);
    Run.RepaintDue = Run.PresentDue = true;
  }
  return true;
}

void UpdateGeometry() {
  Run.GeometryDue = false;
  SDL_GetWindowSize(Run.Window, &Run.WindowWidth, &Run.WindowHeight);
  if (!TakeSurface()) Run.GeometryDue = true;  // try again at the next read
  Run.RepaintDue = Run.PresentDue = true;
}

// --- painting the window's pixels --------------------------------------------

// A pixel of 24 bits, stored as SDL stores three-byte pixels.
struct Pixel24 {
  uint8_t Bytes[3];
};

template <typename Pixel>
Pixel AsPixel(Uint32 value) {
  return static_cast<Pixel>(value);
}

template <>
Pixel24 AsPixel<Pixel24>(Uint32 value) {
#if SDL_BYTEORDER == SDL_LIL_ENDIAN
  return {{static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value >> 16)}};
#else
  return {{static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)}};
#endif
}

// The surface pixels of each of the 256 screen bytes at the placement's
// scale, eight times scale pixels each: painting copies them, with no test of
// a bit. Made again when the surface's format or the scale changes.
template <typename Pixel>
const Pixel* ExpandedBytes() {
  const int width = 8 * Run.Placement.Scale;
  if (Run.ExpandedFormat != Run.SurfaceFormat || Run.ExpandedScale != Run.Placement.Scale) {
    const Pixel white = AsPixel<Pixel>(Run.SurfaceWhite), black = AsPixel<Pixel>(Run.SurfaceBlack);
    Run.Expanded.resize(static_cast<size_t>(256 * width) * sizeof(Pixel));
    Pixel* out = reinterpret_cast<Pixel*>(Run.Expanded.data());
    for (unsigned bits = 0; bits < 256; bits++)
      for (unsigned mask = 0x80; mask != 0; mask >>= 1)
        for (int s = 0; s < Run.Placement.Scale; s++) *out++ = (bits & mask) ? white : black;
    Run.ExpandedFormat = Run.SurfaceFormat;
    Run.ExpandedScale = Run.Placement.Scale;
  }
  return reinterpret_cast<const Pixel*>(Run.Expanded.data());
}

// Copies the expanded pixels of count screen bytes, one after another. With
// the scale known when compiled, each copy is a few moves, not a call.
template <typename Pixel, int Scale>
void CopyExpanded(Pixel* out, const Pixel* expanded, const uint8_t* bytes, int count) {
  constexpr size_t Width = 8 * Scale;
  for (int i = 0; i < count; i++, out += Width) std::memcpy(out, expanded + bytes[i] * Width, Width * sizeof(Pixel));
}

template <typename Pixel>
void CopyExpanded(Pixel* out, const Pixel* expanded, const uint8_t* bytes, int count, int scale) {
  switch (scale) {
    case 1: CopyExpanded<Pixel, 1>(out, expanded, bytes, count); return;
    case 2: CopyExpanded<Pixel, 2>(out, expanded, bytes, count); return;
    case 3: CopyExpanded<Pixel, 3>(out, expanded, bytes, count); return;
    case 4: CopyExpanded<Pixel, 4>(out, expanded, bytes, count); return;
    default: break;
  }
  const size_t width = static_cast<size_t>(8 * scale);
  for (int i = 0; i < count; i++, out += width) std::memcpy(out, expanded + bytes[i] * width, width * sizeof(Pixel));
}

// Paints screen bytes first..last of one line into one line of the surface at
// the placement's scale: each bit becomes scale pixels, leftmost first.
template <typename Pixel>
void PaintLine(uint8_t* surfaceLine, const uint8_t* screenLine, int first, int last) {
  const Pixel white = AsPixel<Pixel>(Run.SurfaceWhite), black = AsPixel<Pixel>(Run.SurfaceBlack);
  const int scale = Run.Placement.Scale;
  int start = Run.Placement.Left + first * 8 * scale;
  int end = Run.Placement.Left + (last + 1) * 8 * scale;
  Pixel* out = reinterpret_cast<Pixel*>(surfaceLine);
  if (start >= 0 && end <= Run.SurfaceWidth) {
    CopyExpanded<Pixel>(out + start, ExpandedBytes<Pixel>(), screenLine + first, last - first + 1, scale);
    return;
  }
  // Part of the screen lies outside a window smaller than it.
  for (int x = first * 8; x < (last + 1) * 8; x++) {
    Pixel value = (screenLine[x / 8] & (0x80 >> (x % 8))) ? white : black;
    for (int s = 0, at = Run.Placement.Left + x * scale; s < scale; s++, at++)
      if (at >= 0 && at < Run.SurfaceWidth) out[at] = value;
  }
}

// Screen lines first..last, byte columns firstByte..lastByte: a part of the
// screen that changed.
struct ScreenArea {
  int FirstLine, LastLine, FirstByte, LastByte;
};

// That area in the surface's pixels, cut to the surface; false when none of
// it is inside.
bool SurfaceRect(const ScreenArea& area, SDL_Rect& rect) {
  const int scale = Run.Placement.Scale;
  int left = std::max(0, Run.Placement.Left + area.FirstByte * 8 * scale);
  int right = std::min(Run.SurfaceWidth, Run.Placement.Left + (area.LastByte + 1) * 8 * scale);
  int top = std::max(0, Run.Placement.Top + area.FirstLine * scale);
  int bottom = std::min(Run.SurfaceHeight, Run.Placement.Top + (area.LastLine + 1) * scale);
  if (left >= right || top >= bottom) return false;
  rect = {left, top, right - left, bottom - top};
  return true;
}

// Paints screen line y, bytes first..last, into every surface line it covers.
template <typename Pixel>
void PaintScreenLine(const uint8_t* screen, int y, int first, int last) {
  SDL_Rect rect;
  if (!SurfaceRect({y, y, first, last}, rect)) return;
  auto* pixels = static_cast<uint8_t*>(Run.Surface->pixels);
  uint8_t* line = pixels + static_cast<ptrdiff_t>(rect.y) * Run.SurfacePitch;
  PaintLine<Pixel>(line, screen + y * ScreenRowBytes, first, last);
  // The other lines of a scaled screen line are the same pixels again.
  const size_t offset = static_cast<size_t>(rect.x) * sizeof(Pixel);
  const size_t bytes = static_cast<size_t>(rect.w) * sizeof(Pixel);
  for (int row = 1; row < rect.h; row++)
    std::memcpy(line + static_cast<ptrdiff_t>(row) * Run.SurfacePitch + offset, line + offset, bytes);
}

// Fills the surface around the screen with black.
void PaintBars() {
  const int width = ScreenWidth * Run.Placement.Scale, height = ScreenHeight * Run.Placement.Scale;
  const int right = Run.Placement.Left + width, bottom = Run.Placement.Top + height;
  const SDL_Rect bars[] = {
      {0, 0, Run.SurfaceWidth, Run.Placement.Top},
      {0, bottom, Run.SurfaceWidth, Run.SurfaceHeight - bottom},
      {0, Run.Placement.Top, Run.Placement.Left, height},
      {right, Run.Placement.Top, Run.SurfaceWidth - right, height},
  };
  for (const SDL_Rect& bar : bars)
    if (bar.w > 0 && bar.h > 0) SDL_FillRect(Run.Surface, &bar, Run.SurfaceBlack);
}

// Where one screen line differs from what is shown: its first and last
// differing bytes; false when it is the same.
bool LineChange(const uint8_t* now, const uint8_t* shown, int& first, int& last) {
  if (std::memcmp(now, shown, ScreenRowBytes) == 0) return false;
  first = 0;
  while (now[first] == shown[first]) first++;
  last = ScreenRowBytes - 1;
  while (now[last] == shown[last]) last--;
  return true;
}

// A few rectangles are sent to the display one by one; past that, neighbours
// are merged, as one larger copy costs less than many small requests.
constexpr int MaxAreas = 32;

// Paints the whole screen, and the bars round it, into the surface.
template <typename Pixel>
void PaintWholeScreen(const uint8_t* screen) {
  PaintBars();
  for (int y = 0; y < ScreenHeight; y++) PaintScreenLine<Pixel>(screen, y, 0, ScreenRowBytes - 1);
  std::memcpy(Run.Shown, screen, ScreenBytes);
}

// Paints what changed (everything when a repaint is due) into the surface and
// hands just those rectangles to the display. False when nothing could be
// shown; then it is all painted again next time.
template <typename Pixel>
bool PaintChanges(const uint8_t* screen) {
  ScreenArea areas[MaxAreas];
  int count = 0;
  if (Run.RepaintDue) {
    PaintWholeScreen<Pixel>(screen);
    Run.RepaintDue = false;
    return SDL_UpdateWindowSurface(Run.Window) == 0;
  }
  for (int y = 0; y < ScreenHeight; y++) {
    const uint8_t* now = screen + y * ScreenRowBytes;
    uint8_t* shown = Run.Shown + y * ScreenRowBytes;
    int first = 0, last = 0;
    if (!LineChange(now, shown, first, last)) continue;
    PaintScreenLine<Pixel>(screen, y, first, last);
    std::memcpy(shown + first, now + first, static_cast<size_t>(last - first + 1));
    ScreenArea* area = count > 0 ? &areas[count - 1] : nullptr;
    if (area == nullptr || (area->LastLine != y - 1 && count < MaxAreas)) {
      areas[count++] = {y, y, first, last};
    } else {
      area->LastLine = y;
      area->FirstByte = std::min(area->FirstByte, first);
      area->LastByte = std::max(area->LastByte, last);
    }
  }
  SDL_Rect rects[MaxAreas];
  int rectCount = 0;
  for (int i = 0; i < count; i++)
    if (SurfaceRect(areas[i], rects[rectCount])) rectCount++;
  return rectCount == 0 || SDL_UpdateWindowSurfaceRects(Run.Window, rects, rectCount) == 0;
}

// The surface locked where it must be, painted by paint for its pixel size.
template <typename Paint>
bool WithSurfacePixels(Paint paint) {
  bool mustLock = SDL_MUSTLOCK(Run.Surface);
  if (mustLock && SDL_LockSurface(Run.Surface) != 0) return false;
  bool ok = false;
  switch (Run.Surface->format->BytesPerPixel) {
    case 1: ok = paint(uint8_t()); break;
    case 2: ok = paint(uint16_t()); break;
    case 3: ok = paint(Pixel24()); break;
    default: ok = paint(uint32_t()); break;
  }
  if (mustLock) SDL_UnlockSurface(Run.Surface);
  return ok;
}

void Present(const uint8_t* screen) {
  Run.LastPresent = SDL_GetPerformanceCounter();
  Run.PresentFailed = true;
  if (!TakeSurface()) {
    Run.RepaintDue = true;
    return;  // still due: tried again a frame later
  }
  Run.PresentDue = false;
  bool ok = WithSurfacePixels([screen](auto pixel) { return PaintChanges<decltype(pixel)>(screen); });
  // The pixels are painted but did not reach the display: send them all again.
  if (!ok) Run.RepaintDue = Run.PresentDue = true;
  Run.PresentFailed = !ok;
}

// A frame of the display, in whole milliseconds.
Uint32 FrameMs() {
  Uint64 frequency = SDL_GetPerformanceFrequency();
  return static_cast<Uint32>((Run.FrameTicks * 1000 + frequency - 1) / frequency);
}

bool FrameElapsed() { return SDL_GetPerformanceCounter() - Run.LastPresent >= Run.FrameTicks; }

// --- events -----------------------------------------------------------------

uint8_t ButtonBit(Uint8 button) {
  return button == SDL_BUTTON_LEFT ? 1 : button == SDL_BUTTON_RIGHT ? 2 : 0;
}

void HandleEvent(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT:
      PushByte(EscByte);
      break;
    case SDL_KEYDOWN:
      Run.SwallowText = TranslateKey(event.key.keysym);
      break;
    case SDL_TEXTINPUT:
      if (Run.SwallowText)
        Run.SwallowText = false;
      else
        PushText(event.text.text);
      break;
    case SDL_MOUSEMOTION:
      Run.PointerX = event.motion.x;
      Run.PointerY = event.motion.y;
      break;
    case SDL_MOUSEBUTTONDOWN:
      Run.PointerX = event.button.x;
      Run.PointerY = event.button.y;
      PressButtons(Run.Buttons, ButtonBit(event.button.button), Run.PointerX, Run.PointerY,
                   OnScreen(Run.PointerX, Run.PointerY));
      break;
    case SDL_MOUSEBUTTONUP:
      Run.PointerX = event.button.x;
      Run.PointerY = event.button.y;
      ReleaseButtons(Run.Buttons, ButtonBit(event.button.button), Run.PointerX, Run.PointerY);
      break;
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) Run.GeometryDue = true;
      if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
          event.window.event == SDL_WINDOWEVENT_EXPOSED)
        Run.RepaintDue = Run.PresentDue = true;
      break;
    default:
      break;
  }
}

// Handles every waiting event, first sleeping until one comes when asked to
// wait. Each look at the display system costs a round of polling, so this
// looks once: the wait looks before it sleeps, and what one look brings in is
// all taken from SDL's queue without looking again. True when any came.
enum class Wait { None, AFrame, UntilAnEvent };

bool GatherEvents(Wait wait) {
  SDL_Event event;
  bool any = false;
  if (wait == Wait::None) {
    SDL_PumpEvents();
  } else if (wait == Wait::UntilAnEvent ? SDL_WaitEvent(&event) != 0
                                         : SDL_WaitEventTimeout(&event, static_cast<int>(FrameMs())) != 0) {
    HandleEvent(event);
    any = true;
  }
  while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
    HandleEvent(event);
    any = true;
  }
  TakeSignals();
  if (Run.GeometryDue) UpdateGeometry();
  return any;
}

// Ends the window's run: with the window go its pixels, its keys and its state.
void DestroyWindow() {
  if (Run.Window != nullptr) SDL_DestroyWindow(Run.Window);
  Run = SdlRun();
}

bool Fail(const char* what) {
  std::fprintf(stderr, "%s: %s: %s\n", ProgramName.c_str(), what, SDL_GetError());
  // A display that is there but cannot be used for want of memory is no
  // missing mouse: the program says what really stopped it.
  bool shortOfMemory = std::strstr(SDL_GetError(), "Out of memory") != nullptr;
  DestroyWindow();
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  if (shortOfMemory) EndShortOfMemory();
  return false;
}

// Without a desktop SDL falls back to drivers that draw nowhere, and the
// editor would run unseen and never end. They count only when asked for.
bool ShowsAWindow() {
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver == nullptr) return false;
  bool nowhere = std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0;
  const char* asked = SDL_getenv("SDL_VIDEODRIVER");
  return !nowhere || (asked != nullptr && SDL_strcasecmp(asked, driver) == 0);
}

bool Open() {
  Run = SdlRun();
  // The backend takes SIGINT and SIGTERM itself, below.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // An editor is no game: let the screen saver and compositor be.
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  // A click that focuses the window is a click too, and a drag keeps the
  // pointer after it leaves the window.
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  SDL_SetHint(SDL_HINT_MOUSE_AUTO_CAPTURE, "1");
  // A one-bit picture whose few changed lines are copied to the display needs
  // no graphics driver: the display system's own shared pixels serve, and SDL
  // does not load OpenGL just to find out whether it would be faster.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");

  // Only ASCII reaches the editor, so the keyboard's compose sequences are of
  // no use here, and Xlib's table of them for a UTF-8 locale costs some 8 ms
  // of every start. A compose file the user names is still read.
  setenv("XCOMPOSEFILE", "/dev/null", 0);
  // Before SDL's own handler, which hands errors on to the one it found and
  // puts that one back when it closes the display.
  TolerateLateWakeups();
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return Fail("no display for a window");
  if (!ShowsAWindow()) {
    SDL_SetError("only the \"%s\" driver, which shows nothing", SDL_GetCurrentVideoDriver());
    return Fail("no display for a window");
  }

  int scale = 1;
  SDL_Rect usable;
  if (SDL_GetDisplayUsableBounds(0, &usable) == 0) scale = PlaceScreen(usable.w, usable.h).Scale;
  Run.Window = SDL_CreateWindow(Title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                            ScreenWidth * scale, ScreenHeight * scale,
                            SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (Run.Window == nullptr) return Fail("cannot open a window");
  SDL_SetWindowMinimumSize(Run.Window, ScreenWidth, ScreenHeight);
  SDL_GetWindowSize(Run.Window, &Run.WindowWidth, &Run.WindowHeight);
  if (!TakeSurface()) return Fail("cannot draw in the window");

  SDL_DisplayMode mode;
  int refresh = 60;
  if (SDL_GetWindowDisplayMode(Run.Window, &mode) == 0 && mode.refresh_rate > 0)
    refresh = mode.refresh_rate;
  Run.FrameTicks = SDL_GetPerformanceFrequency() / static_cast<Uint64>(refresh);

  // Until the first motion event, the pointer is wherever the system has it.
  int globalX = 0, globalY = 0, windowX = 0, windowY = 0;
  SDL_GetGlobalMouseState(&globalX, &globalY);
  SDL_GetWindowPosition(Run.Window, &windowX, &windowY);
  Run.PointerX = globalX - windowX;
  Run.PointerY = globalY - windowY;
  Run.RepaintDue = Run.PresentDue = true;
  Run.LastPresent = SDL_GetPerformanceCounter() - Run.FrameTicks;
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
}

PointerReport ReadPointer(const uint8_t* screen) {
  // The program may have drawn anything since the last read and says nothing
  // of it, so the whole screen is compared: about a microsecond, less than
  // one look at the display system costs.
  if (!Run.PresentDue && std::memcmp(screen, Run.Shown, ScreenBytes) != 0) Run.PresentDue = true;
  // With nothing to show and no keys waiting to be read, sleep on the event
  // queue until an event or a signal comes: an idle editor never wakes. A
  // loop that reads only the pointer (a button held down) sleeps too,
  // whatever keys wait for it.
  // A present that failed is tried again a frame later, not in a busy loop.
  // Presses and releases not yet reported are reported first, without
  // waiting for another event.
  Wait wait = Wait::None;
  if (!Run.PresentDue && !ButtonsToReport(Run.Buttons) && (Run.Keys.empty() || Run.EventsGathered))
    wait = Wait::UntilAnEvent;
  else if (Run.PresentDue && Run.PresentFailed)
    wait = Wait::AFrame;
  bool input = GatherEvents(wait);
  Run.EventsGathered = true;
  // A change shows at once, unless input waits that the program is about to
  // draw too: then the batch shows in one present, after the last of it, or a
  // frame after the last present at the latest, so a long drag still moves.
  // A press whose release came with it is not shown held: the program reads
  // the release next, at once, and shows what both did.
  bool inputWaiting = input || !Run.Keys.empty() || ButtonsToReport(Run.Buttons);
  if (Run.PresentDue && (!inputWaiting || FrameElapsed())) Present(screen);

  ButtonsReport buttons = ReportButtons(Run.Buttons, Run.PointerX, Run.PointerY);
  SurfacePoint at = ToSurface(buttons.X, buttons.Y);
  ScreenPoint point = ScreenPointAt(Run.Placement, at.X, at.Y);
  return {point.X, point.Y, buttons.Buttons};
}

int16_t PollKeyByte() {
  // A program that only reads keys still gets them; one that has just read
  // the pointer has had its events gathered already.
  if (Run.Keys.empty() && Run.Window != nullptr && !Run.EventsGathered) GatherEvents(Wait::None);
  Run.EventsGathered = false;
  if (Run.Keys.empty()) return -1;
  uint8_t b = Run.Keys.front();
  Run.Keys.pop_front();
  return b;
}

void SetTitle(const char* title) {
  Title = title;
  if (Run.Window != nullptr) SDL_SetWindowTitle(Run.Window, title);
}

void PutClipboard(const char* text) { SDL_SetClipboardText(text); }

bool ReadClipboard(std::string& text) {
  if (SDL_HasClipboardText() != SDL_TRUE) return false;
  char* got = SDL_GetClipboardText();
  if (got == nullptr) return false;
  text = got;
  SDL_free(got);
  return !text.empty();
}

constexpr DeviceBackend SdlBackend = {Open, Close, ReadPointer, PollKeyByte, SetTitle, PutClipboard, ReadClipboard};

int FloorDiv(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

int16_t Clamp(int v, int high) { return static_cast<int16_t>(v < 0 ? 0 : v > high ? high : v); }

}  // namespace

void UseSdlBackend(const char* programName, const char* fileName) {
  ProgramName = programName;
  Title = programName;
  if (fileName != nullptr) Title = Title + " - " + fileName;
  InstallDeviceBackend(&SdlBackend);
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

bool PaintScreenUnshown(const uint8_t* screen) {
  if (Run.Window == nullptr || !TakeSurface()) return false;
  return WithSurfacePixels([screen](auto pixel) {
    PaintWholeScreen<decltype(pixel)>(screen);
    return true;
  });
}
