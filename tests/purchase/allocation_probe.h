#pragma once

// Counts, and on request fails, the global operator new calls of the calling
// thread. The binary that links allocation_probe.cpp replaces the global
// operator new and delete; other threads are never affected.
namespace allocation_probe {

class Scope {
  public:
    // failAt 0 counts only; n makes the n-th allocation in this scope throw
    // std::bad_alloc, once.
    explicit Scope(long failAt = 0);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

    long count() const;
    bool failed() const;
};

}  // namespace allocation_probe
