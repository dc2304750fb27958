#pragma once

#include "CoreMinimal.h"

// The plug-in's log category; the same name as the Android library's log tag.
DECLARE_LOG_CATEGORY_EXTERN(VelmoraIAP_Native, Log, All);
