// The engine's build compiles only the files under the module's folder, so the
// JSON library of the Android tree comes in here, unchanged.
#include "json98.cpp"
