// A unit of the JNI layer: its headers and the export mark are in reach;
// json98, which it does not link, is not.
#include "VelmoraIAPExport.h"
#include "jnicpp11.h"
#ifndef VELMORA_WALL_CONTROL
#include "json98.h"
#endif

int velmora_wall_jnicpp11_includes_json98;
