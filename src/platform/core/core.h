// The engine core in one include, for game components.
#pragma once

#include "platform/core/application.h"
#include "platform/core/assets.h"
#include "platform/core/component.h"
#include "platform/core/engine.h"
#include "platform/core/event.h"
#include "platform/core/format.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/core/prefs.h"
#include "platform/core/random.h"
#include "platform/core/reflect.h"
#include "platform/core/routine.h"
#include "platform/core/scene.h"
#include "platform/core/transform.h"
