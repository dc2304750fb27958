#pragma once

// The small set of Core that most engine code starts with.

#include "Containers/UnrealString.h"
#include "CoreTypes.h"
#include "HAL/UnrealMemory.h"
#include "Logging/LogMacros.h"
