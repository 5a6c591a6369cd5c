#include "tests/support/fake_platform.h"

#include <stdexcept>

FakePlatform fake;

namespace {

constexpr DriverImage kImages[kDriverImageCount] = {
    {"CGA/MCGA", 1}, {"EGA/VGA", 1}, {"Hercules", 1}, {"AT&T", 1}, {"IBM 3270", 1}};

void Log(const std::string& call) {
  fake.calls.push_back(call);
}

}  // namespace

const DriverImage* const kDriverImages[kDriverImageCount] = {&kImages[0], &kImages[1], &kImages[2],
                                                             &kImages[3], &kImages[4]};

std::vector<std::string> FakePlatform::CallsNamed(const std::set<std::string>& names) const {
  std::vector<std::string> found;
  for (const std::string& call : calls) {
    if (names.count(call.substr(0, call.find('('))) != 0) found.push_back(call);
  }
  return found;
}

int RegisterDriver(const DriverImage& image) {
  int index = static_cast<int>(&image - kImages);
  Log("RegisterDriver(" + std::string(image.Name) + ")");
  return index == fake.refused_registration ? -3 : index + 1;
}

void InitGraph(int16_t driver, int16_t mode, const char*) {
  Log("InitGraph(" + std::to_string(driver) + "," + std::to_string(mode) + ")");
  fake.display_open = true;
}

Aspect DisplayAspect() {
  Log("DisplayAspect");
  return {4167, 10000};
}
int16_t DisplayMaxX() {
  Log("DisplayMaxX");
  return 639;
}
int16_t DisplayMaxY() {
  Log("DisplayMaxY");
  return 199;
}
uint16_t DisplayMaxColour() {
  Log("DisplayMaxColour");
  return 1;
}
void ClearDisplay() {
  Log("ClearDisplay");
  fake.lit.clear();
}
uint16_t ReadPixel(PixelPos p) {
  Log("ReadPixel(" + std::to_string(p.X) + "," + std::to_string(p.Y) + ")");
  return fake.lit.count({p.X, p.Y}) ? 1 : 0;
}
void PlotPixel(PixelPos p, uint16_t colour) {
  Log("PlotPixel(" + std::to_string(p.X) + "," + std::to_string(p.Y) + ")");
  if (colour) fake.lit.insert({p.X, p.Y});
}
void ShowCaption(const char* text) {
  Log("ShowCaption");
  fake.caption = text;
}
void CloseDisplay() {
  Log("CloseDisplay");
  fake.display_open = false;
}

bool KeyWaiting() {
  Log("KeyWaiting");
  return !fake.typed_keys.empty();
}
int ReadKeyChar() {
  Log("ReadKeyChar");
  if (fake.typed_keys.empty()) throw std::logic_error("ReadKeyChar would wait for ever");
  int key = fake.typed_keys.front();
  fake.typed_keys.pop_front();
  fake.keys_read.push_back(key);
  return key;
}

void ToneOn(int freq_hz) {
  Log("ToneOn");
  fake.tone_hz = freq_hz;
}
void Pause(int delay_ms) {
  Log("Pause");
  fake.pause_ms = delay_ms;
}
void ToneOff() {
  Log("ToneOff");
}

void SeedFromClock() {
  Log("SeedFromClock");
}
double RandomUnit() {
  // Unscripted, the samples alternate between c = 0.5 (bounded) and about 2 + i (not).
  static constexpr double kCycle[] = {0.5, 0.5, 0.99, 0.99};
  double u = fake.random_unit ? fake.random_unit() : kCycle[fake.random_units_given.size() % 4];
  fake.random_units_given.push_back(u);
  Log("RandomUnit");
  return u;
}
int RandomBelow(int n) {
  Log("RandomBelow(" + std::to_string(n) + ")");
  return 0;
}

void TakeCommandLine(int, char**) {}
int ArgumentCount() {
  Log("ArgumentCount");
  return static_cast<int>(fake.arguments.size());
}
const char* ArgumentText(int i) {
  Log("ArgumentText(" + std::to_string(i) + ")");
  return fake.arguments.at(static_cast<std::size_t>(i - 1)).c_str();
}
void WriteNumberLine(long n) {
  Log("WriteNumberLine(" + std::to_string(n) + ")");
  fake.numbers_written.push_back(n);
}
void NoteChosenParameter(const char* command) {
  Log("NoteChosenParameter");
  fake.chosen_command = command;
}
void ExitProgram(int status) {
  Log("ExitProgram(" + std::to_string(status) + ")");
  throw ProgramExit{status};
}
