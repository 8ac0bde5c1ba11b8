// The game's sounds, synthesized here and written as WAV files (16-bit mono PCM) so that no
// recording is needed: interface clicks, countdown beeps, the bus's brakes, air brake, doors and
// knocks, the city's ambience and the menus' music. Every sample comes from fixed formulas and
// a seeded generator of the file's own, so the files are byte-identical on every run and the
// content check covers them like the scenes.
#pragma once

#include <vector>

#include "citygen/content.h"
#include "citygen/scene_kit.h"

namespace citygen {

constexpr const char* kClickSound = "prefabs/sounds/ui_click.wav";
constexpr const char* kBeepSound = "prefabs/sounds/countdown_beep.wav";
constexpr const char* kGoSound = "prefabs/sounds/countdown_go.wav";
constexpr const char* kDoorSound = "prefabs/sounds/bus_door.wav";
constexpr const char* kBrakeSound = "prefabs/sounds/brake_squeal.wav";
constexpr const char* kAirBrakeSound = "prefabs/sounds/air_brake.wav";
constexpr const char* kHitSound = "prefabs/sounds/collision.wav";
constexpr const char* kAmbienceSound = "prefabs/sounds/city_ambience.wav";
constexpr const char* kMusicSound = "prefabs/sounds/menu_music.wav";

void AddSounds(std::vector<ContentFile>& out);

}  // namespace citygen

namespace citygen {

// A scene's sound object: the interface's clicks and, when `loopClip` is given, a looping
// background (music or ambience). With `driving`, also the stop's doors and countdown beeps and
// the player's bus (brakes, air brake, knocks), which read the HUD of the driving scene.
Json SoundObject(const char* loopClip, double loopVolume, bool driving);

}  // namespace citygen
