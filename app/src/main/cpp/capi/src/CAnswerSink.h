// The C interface's side of the listener slot. Internal to the library.
#pragma once

#include <string>

#include "AnswerSink.h"
#include "IAPCInterface.h"
#include "IAPListener.h"

namespace velmora {

// The listener the slot holds while a C callback table is registered: the
// table's mark in the slot, never called (the table's sink takes its answers)
// and never destroyed, so answers late in process exit still find it.
IAPListener* cListener();

// One registered C callback table (IAPCInterface.h) as the answer sink the
// slot holds with cListener(): it hands each answer's texts on before any
// parsing, so that the records are built once, by whoever receives the
// answer. Each setCallbacks makes a new one; the table in the slot and the C
// listener are set and removed together, as one value. A sink replaced while
// answers are in delivery lives until the last of them has returned.
class CAnswerSink final : public AnswerSink {
  public:
    explicit CAnswerSink(const VelmoraIAPCallbacks& callbacks) : table(callbacks) {}

    // Calls the table's callback for the kind once, if there is one.
    void deliver(IAPListener* listener, AnswerKind kind, int code, const std::string& text,
                 const std::string& json) const override;

    const VelmoraIAPCallbacks table;
};

}  // namespace velmora
