// Built without an audio library: the display's own bell serves.
#include "platform/speaker.h"

bool AudioToneOn(int) {
  return false;
}
void AudioToneFor(int) {}
void AudioToneOff() {}
