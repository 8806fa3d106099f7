#pragma once
// What the layer needs from the machine. Implementations chosen at link
// time: platform/desktop/ (the SDL2 window and its keys, the terminal, the
// system clock), platform/windows/ (the same on Win32 and its console),
// platform/web/ (a canvas and the page's keys, in turns with the browser) and
// platform/headless/ (a virtual clock and injected keys, for tests and
// tools). A platform hands keys back through pushKey only.
#include <cstddef>
#include <optional>
#include <string_view>

#include "screen/picture.h"

// Adds a key entry (see key_codes.h) at the tail of the key buffer, dropping
// the oldest when 15 are waiting. Takes the display lock.
void pushKey(int entry);

// True when the display cycle runs on a thread of the layer's own; the
// headless platform runs none, so tests stay deterministic.
extern const bool platformRunsDisplayThread;

// Where the window's scale comes from when --scale is not given, for --help:
// the lines that follow "by default the", indented as --help's are.
extern const char platformDefaultScaleHelp[];

// Opens the 320 x 200 window: a desktop window first, else full screen.
// False when neither can be had. Called on the display thread.
bool platformOpenWindow(std::string_view title);
// Why the last platformOpenWindow gave false, in the window system's words;
// may be empty.
std::string_view platformWindowFailure();
void platformCloseWindow();

// Puts the rows marked, which differ from what the window shows (or the
// whole picture, when the window needs repainting anyway). Called at every
// display cycle, with no row marked when nothing changed.
void platformShowRows(const FrameBuffer& frame, const Palette& palette, const RowFlags& rows);

// Handles the window's pending events; key presses become pushKey calls.
void platformPumpEvents();

// Called at every keyboard poll, before the key buffer is read.
void platformKeyboardPoll();

// Seconds since system start, from the monotonic high-resolution counter.
double platformClockSeconds();

void platformSleep(double seconds);

// Waits until input may be waiting (the window system's events, or the
// terminal's bytes while the terminal is taken), until platformWakeDisplay is
// called, or until seconds have passed, whichever comes first; handles
// nothing itself. Called on the display or terminal thread between cycles,
// and on the game's thread while the terminal's replies are awaited, before
// either starts. A wake that came while no wait was under way ends the next
// wait at once.
void platformWaitForInput(double seconds);
// Ends the wait under way, or the next one. Called from the game's thread;
// never waits, never allocates.
void platformWakeDisplay();

// The console the program was started from, before and after graphics:
// its text, and what the quit does to it. Each does nothing when the
// program has none (its output redirected).
void platformWriteConsole(std::string_view bytes);
// The cursor to a cell, rows and columns from 1.
void platformConsoleMoveTo(int row, int column);
// The text area columns x rows where the console can be sized, with no
// lines kept beyond them; the text window all of it.
void platformConsoleResize(int columns, int rows);
// Every cell blank in the current colours, the cursor top-left.
void platformConsoleClear();
// Colours of the 16-colour scheme for what is written next, each only when given.
void platformConsoleSetColor(std::optional<int> foreground, std::optional<int> background);

// Sounds the 1000 Hz, 250 ms beep where there is an audio device.
void platformBeep();

// The colours a terminal's text can take, as its environment tells
// (COLORTERM, TERM): the 16 console colours, 256, or any 24-bit colour.
enum class TerminalColors { sixteen, indexed256, direct };
// The images a terminal shows: unknown until it is asked; PIGMENT_TERMINAL_GRAPHICS
// (sixel, kitty or none) tells without asking.
enum class TerminalImages { unknown, none, sixel, kitty };

// Which sides of the terminal the program runs in were taken.
struct TerminalAccess {
  // Standard input: key by key, without echo, the signal keys kept.
  bool keyboard = false;
  // Standard output: a screen of its own, the cursor hidden.
  bool screen = false;
  TerminalColors colors = TerminalColors::sixteen;
  // Unknown only from a platform whose terminal can be asked, in bytes
  // written and read; none from any other.
  TerminalImages images = TerminalImages::none;
};

// Takes the terminal for text and keys when no window can be had; gives it
// back first if SIGINT, SIGTERM, SIGHUP or SIGQUIT ends the process. A
// terminal that hangs up ends the process as SIGHUP would, ignored or not.
TerminalAccess platformTakeTerminal();
// Gives the terminal back as it was found; nothing when it was not taken.
void platformGiveBackTerminal();
// True once after the terminal was taken again (after Ctrl+Z) or resized:
// what it shows is unknown and must be written whole.
bool platformTerminalNeedsRepaint();
// The bytes typed since the last call, at most capacity of them; never waits.
std::size_t platformReadTerminal(char* buffer, std::size_t capacity);
// Writes to the taken screen; nothing once it has been given back.
void platformWriteTerminal(std::string_view bytes);

// The terminal's size in character cells, and in pixels where it says (0 where unknown).
struct TerminalSize {
  int columns = 0;
  int rows = 0;
  int pixelWidth = 0;
  int pixelHeight = 0;
  bool operator==(const TerminalSize&) const = default;
};
TerminalSize platformTerminalSize();
