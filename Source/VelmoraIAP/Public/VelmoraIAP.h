#pragma once

// The Velmora IAP purchase API for the game's modules: include this header and
// list "VelmoraIAP" among the module's dependencies. On Android the requests
// go to the store through libVelmoraIAP and the answers reach the listener on
// a Java thread (IAPQueuedListener brings them to the game thread). In the
// editor the store does not exist: every request writes a warning under the
// log category VelmoraIAP_Native and no answer ever reaches the listener.

#include "VelmoraIAPFacade.h"
#include "VelmoraIAPListener.h"
#include "VelmoraIAPListenerRegistration.h"
#include "VelmoraIAPQueuedListener.h"
#include "VelmoraIAPRecords.h"
// VELMORA_IAP_VERSION_MAJOR, _MINOR, _PATCH and _STRING, as in the Android library.
#include "VelmoraIAPVersion.h"
