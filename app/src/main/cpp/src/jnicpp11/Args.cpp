#include "jnicpp11/Args.h"

#include "jnicpp11/JavaString.h"

namespace jnicpp11 {

JavaObject makeArg(const std::string& text) {
    return toJString(text);
}

}  // namespace jnicpp11
