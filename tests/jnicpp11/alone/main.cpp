// Links the translation units that each include one header of the JNI layer
// and nothing else; the calls are compiled and linked, never run (no VM).
#include <cstdio>

namespace jnicpp11 {
class JavaClass;
class JavaObject;
}  // namespace jnicpp11

void velmoraJavaClassAlone(const jnicpp11::JavaClass& cls);
int velmoraJavaObjectAlone(const jnicpp11::JavaObject& object);

int main(int argc, char**) {
    // Never true when CTest runs it: the calls need a VM.
    if (argc > 1000) {
        velmoraJavaClassAlone(*static_cast<const jnicpp11::JavaClass*>(nullptr));
        return velmoraJavaObjectAlone(*static_cast<const jnicpp11::JavaObject*>(nullptr));
    }
    std::puts("each header of the JNI layer compiles and links alone");
    return 0;
}
