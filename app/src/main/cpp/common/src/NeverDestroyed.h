// Internal to the library: one object of static storage duration that is
// built once and never destroyed.
#pragma once

#include <new>
#include <utility>

namespace velmora {

// Holds a T in static storage: built by the constructor (as a function-local
// static, on first use, once even under a race), never destroyed, so that
// answers that arrive late in process exit, after static destructors have
// run, still find it. Nothing is allocated, so a module unloaded and loaded
// again leaves nothing behind. A T with a private constructor befriends
// NeverDestroyed<T>.
template <typename T>
class NeverDestroyed {
  public:
    template <typename... Args>
    explicit NeverDestroyed(Args&&... args) : object(new(storage) T(std::forward<Args>(args)...)) {}
    NeverDestroyed(const NeverDestroyed&) = delete;
    NeverDestroyed& operator=(const NeverDestroyed&) = delete;

    T& get() const { return *object; }

  private:
    alignas(T) unsigned char storage[sizeof(T)];
    T* const object;
};

}  // namespace velmora
