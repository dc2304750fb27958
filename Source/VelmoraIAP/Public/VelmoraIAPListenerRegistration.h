#pragma once

#include "CoreMinimal.h"
#include "BasicListenerRegistration.h"
#include "VelmoraIAPFacade.h"
#include "VelmoraIAPListener.h"

namespace velmora {

// Registers a listener for as long as it lives, the engine form of the
// library's ListenerRegistration: construction calls IAP::setListener,
// destruction IAP::removeListener (on Android it returns only when no answer
// on another thread is still in a call of the listener). Declare it after
// the listener, so that it goes first. Destruction leaves the slot alone when
// another listener has been registered since; it must not run inside one of
// the listener's own callbacks. A plain listener destroyed while still
// registered stays in the slot, and the next answer calls into the destroyed
// object (on Android, typically a crash on a Java thread).
using ListenerRegistration = BasicListenerRegistration<IAP, IAPListener>;

}  // namespace velmora
