// The services the program calls: graphics library, keyboard, speaker, random
// numbers, command line, output and exit. This is the only platform header that
// the main sequence and the mathematics see; how each service is provided (a
// window, a terminal, an in-memory screen) stays behind it.
//
// Call order: RegisterDriver for each built-in image, SeedFromClock, InitGraph;
// then the display services; CloseDisplay before the program ends.
#pragma once

#include <cstdint>

// A screen position: column rightward, row downward; (0, 0) is the top-left pixel.
struct PixelPos {
  int16_t X;
  int16_t Y;
};

// One of the graphics library's built-in adapter driver images.
struct DriverImage {
  const char* Name;  // the adapter the driver is for
  uint32_t Magic;    // an image is accepted only with the library's own mark
};

// The built-in images, in the order they are registered: CGA/MCGA, EGA/VGA,
// Hercules, AT&T, IBM 3270.
inline constexpr int kDriverImageCount = 5;
extern const DriverImage* const kDriverImages[kDriverImageCount];

// --- Graphics library -----------------------------------------------------

// Result >= 0 when the image is a driver of this library, negative when refused.
int RegisterDriver(const DriverImage& image);
// The CGA driver and its 640x200 two-colour mode, the one InitGraph opens.
inline constexpr int16_t kCgaDriver = 1;
inline constexpr int16_t kCgaHighMode = 4;
// Opens the display in that mode. Where no display at all can be opened the
// program ends with a message and status 1.
void InitGraph(int16_t driver, int16_t mode, const char* directory);
struct Aspect {
  uint16_t X;
  uint16_t Y;
};
// Width:height of one pixel, as X:Y; Y is 10000 (4167:10000 in this mode).
Aspect DisplayAspect();
int16_t DisplayMaxX();                        // largest column index: 639
int16_t DisplayMaxY();                        // largest row index: 199
uint16_t DisplayMaxColour();                  // largest colour number: 1
void ClearDisplay();                          // every pixel colour 0, on and off the screen
uint16_t ReadPixel(PixelPos p);               // the colour last plotted at p, 0 if none
void PlotPixel(PixelPos p, uint16_t colour);  // p reads back the colour from now on
// Shows what is being drawn (the window's title, the terminal's status line).
void ShowCaption(const char* text);
void CloseDisplay();  // text mode back; safe to call when already closed

// --- Keyboard ---------------------------------------------------------------

// True when a key is waiting; consumes nothing and is cheap enough for every call
// of the tracer.
bool KeyWaiting();
// The next key character, waiting (without using the processor) when none is
// waiting. An extended key (arrows, function keys, ...) gives 0, then its code.
int ReadKeyChar();

// --- Speaker and delay ------------------------------------------------------

void ToneOn(int freq_hz);  // the tone sounds from here until ToneOff
void Pause(int delay_ms);
void ToneOff();  // returns once the tone has been heard in full

// --- Random numbers ---------------------------------------------------------

void SeedFromClock();    // seeds the generator from the time of day, once
double RandomUnit();     // uniform in [0, 1), 53 random bits
int RandomBelow(int n);  // uniform in 0 .. n-1, unbiased; n >= 1

// --- Process ----------------------------------------------------------------

void TakeCommandLine(int argc, char** argv);  // called once, first thing in main
int ArgumentCount();                          // the number of arguments after the program's name
const char* ArgumentText(int i);              // argument i, 1-based
// n in decimal (no leading blanks or zeros) and an end of line on standard output.
void WriteNumberLine(long n);
// Keeps the command that draws the chosen c again; ExitProgram writes it as one
// line on standard error once the display is closed.
void NoteChosenParameter(const char* command);
// Closes the display if still open, writes the noted command, and ends the program.
[[noreturn]] void ExitProgram(int status);
