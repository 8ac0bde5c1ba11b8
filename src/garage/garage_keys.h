// Every plain (unencrypted, unprefixed) preference key the garage, its menus and the kit's garage
// pieces read or write, in one table. <n> is a vehicle number, <i> a part number, both decimal.
//
//   key                              type   written by                          read by
//   "FirstRun2"                      int    first-run guard (3: both halves)    showroom, kit set-up
//   "FirstRunShowroom", "FirstRunKit" int   each half of the first-run set-up   first-run guard
//   "Truck" + <n>                    int    showroom (3 = owned)                showroom
//   "TruckID"                        int    showroom                            colour picker, upgrades,
//                                                                               kit horn, colour loader
//   <n> + "Exhaust"/"Guard"/"Horn"/"Ring"/"Roof" + <i>
//                                    int    kit shop window, kit set-up (3)     selection panels
//   <n> + "ExhaustID"/"GuardID"/"HornID"
//                                    int    selection panels, kit shop window   part holders, kit horn
//   "TruckColor" + <n>               int    colour picker                       colour picker, colour loader
//   "Engine"/"Speed"/"Brake" + <n>   int    kit upgrade menu (0-10)             upgrade loader
//   "Coins"                          int    kit set-up, shop window, upgrades   statistics, money store
//   "TruckLevelNum"                  int    kit set-up (1), level play          level play
//   "TruckLevelID"                   int    result panel (+1), level play       level loader
//   "TotalPassed", "TotalFailed", "PassedLevels", "TotalCollisions", "LevelXP"
//                                    int    level play, kit components          statistics
//   "AmbientSound", "Shaft", "amplifyColor"
//                                    int    settings toggles (3 on, 0 off)      settings, settings loader
//   "Quality", "Resolution"          int    settings drop-downs (index)         settings; settings loader
//                                                                               applies "Resolution"
//   "SoundVolume"                    float  settings slider (0-1, 1 if absent)  settings, settings loader
//   "Fullscreen"                     int    settings toggle (3 on, 0 off)       settings, settings loader
//   "ControlType"                    int    settings scheme drop-down           driver input
//                                           (0 wheel, 1 arrows, 3 tilt)
//   "RenderScale"                    int    settings drop-down (index)          settings; start-up applies it
//   "TouchControls"                  int    settings toggle (3 on, 0 off)       vehicle touch controls
//
// The encrypted keys of the newer code are in progress/player_prefs_util.h.
#pragma once
