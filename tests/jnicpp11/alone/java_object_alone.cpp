// JavaObject.h alone: its calls compile and link without the umbrella.
#include "jnicpp11/JavaObject.h"

#include <string>

int velmoraJavaObjectAlone(const jnicpp11::JavaObject& object) {
    const std::string text = object.call("toString", std::string());
    return object.call("length", 0) + static_cast<int>(text.size());
}
