#pragma once

#include "BasicListenerRegistration.h"
#include "IAP.h"
#include "IAPListener.h"

namespace velmora {

// Registers a listener for as long as it lives: construction calls
// IAP::setListener, destruction IAP::removeListener, which returns only when
// no answer on another thread is still in a call of the listener. Declare it
// after the listener, so that it goes first:
//
//     Shop shop;                                        // the game's listener
//     velmora::ListenerRegistration registration(shop);
//
// Destruction leaves the slot alone when another listener has been
// registered since (or the slot was emptied); it must not run inside one of
// the listener's own callbacks, where removeListener cannot wait for that
// callback. A plain listener destroyed while it is still registered is left
// in the slot: the next answer calls into the destroyed object, which
// typically crashes the process on a Java thread. IAPQueuedListener removes
// itself; a registration does the same for any listener.
using ListenerRegistration = BasicListenerRegistration<IAP, IAPListener>;

}  // namespace velmora
