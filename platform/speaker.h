// The completion tone through an audio device, where one can be opened.
#pragma once

// Opens an audio device for a square wave of freq_hz; false when none opens.
bool AudioToneOn(int freq_hz);
// Plays duration_ms more of the tone.
void AudioToneFor(int duration_ms);
// Returns once everything played has been heard, and closes the device.
void AudioToneOff();
