// A unit of Base64: json98 sits beside it, not below it.
#include "VelmoraIAPExport.h"
#include "base64.h"
#ifndef VELMORA_WALL_CONTROL
#include "json98.h"
#endif

int velmora_wall_base64_includes_json98;
