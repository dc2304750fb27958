// The engine's build compiles only the files under the module's folder, so the
// Base64 codec of the Android tree comes in here, unchanged.
#include "base64.cpp"
