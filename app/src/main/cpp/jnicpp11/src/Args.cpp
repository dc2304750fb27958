#include "jnicpp11/Args.h"

#include "jnicpp11/JavaString.h"

namespace jnicpp11 {

TextArg makeArg(const std::string& text) {
    return TextArg(toJString(text));
}

TextArg makeArgUnless(bool& notMade, const std::string& text) {
    if (notMade) {
        return TextArg(JavaObject(nullptr));
    }
    TextArg holder = makeArg(text);
    notMade = !holder;
    return holder;
}

}  // namespace jnicpp11
