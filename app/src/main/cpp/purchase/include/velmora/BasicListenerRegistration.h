#pragma once
// IWYU pragma: private, include "ListenerRegistration.h"

// The one template behind both forms of ListenerRegistration (the library's
// and the engine module's): `Facade` is the form's IAP, `Listener` its
// listener. Standard C++ only, so the engine's form can share it. The
// contract is the one ListenerRegistration.h states.

namespace velmora {

// Removes `listener` from Facade's slot only while it is the registered one
// (waiting as removeListener does); a listener registered since then, or an
// empty slot, is left as it is. The facade compares and removes in one step,
// so another thread's registration cannot fall between the two.
template <typename Facade, typename Listener>
void removeIfRegistered(const Listener* listener) {
    Facade::removeListenerIf(listener);
}

template <typename Facade, typename Listener>
class BasicListenerRegistration {
  public:
    explicit BasicListenerRegistration(Listener& registered) : listener(&registered) {
        Facade::setListener(listener);
    }

    ~BasicListenerRegistration() { removeIfRegistered<Facade>(listener); }

    BasicListenerRegistration(const BasicListenerRegistration&) = delete;
    BasicListenerRegistration& operator=(const BasicListenerRegistration&) = delete;

  private:
    Listener* const listener;
};

}  // namespace velmora
