// JavaClass.h alone: its calls compile and link without the umbrella.
#include "jnicpp11/JavaClass.h"

#include <string>

void velmoraJavaClassAlone(const jnicpp11::JavaClass& cls) {
    cls.staticCallVoid("take", 11, std::string("text"), true);
    jnicpp11::JavaObject made = cls.newObject(std::string("ab"));
    (void)made;
}
