// Where the bridge hands each store answer: the receiver the listener slot
// holds, whatever its kind.
#pragma once

#include <string>

namespace velmora {

class IAPListener;

// The four answers of the store's wrapper.
enum class AnswerKind { products, ownedProducts, payment, consumption };

// Receives each answer as the store sent it: its kind, the integer, the text
// and the JSON text, on the Java thread that delivers it, once per answer.
// A C++ listener sits in the slot behind the bridge's parsing adapter, which
// builds the records and calls the listener's operation for the kind; the C
// interface's callback table is a sink of its own that parses nothing. The
// slot hands `listener` as it was set together with the sink. No exception
// may leave deliver other than a listener's own, which the entry points stop.
class AnswerSink {
  public:
    virtual void deliver(IAPListener* listener, AnswerKind kind, int code, const std::string& text,
                         const std::string& json) const = 0;

  protected:
    ~AnswerSink() = default;
};

}  // namespace velmora
