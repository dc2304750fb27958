#pragma once

// The one conversion of the store's millisecond dates (mPurchaseDate,
// mSubscriptionEndDate) into record fields, shared by the Android records and
// the engine's. Dates hold 64 bits on every target: `long` has only 32 on
// Android armeabi-v7a and x86 and on Windows, where no millisecond date since
// 1970-01-26 would fit.
//
// Standard C++ and json98 only, so the engine's form of the records can share it.

#include <cstdint>
#include <limits>

#include "json98.h"

namespace velmora {

// The JSON number truncated toward zero; NaN, or a value outside the 64-bit
// range, gives the 64-bit minimum. A missing key or a value of another JSON
// type reads as 0, as every number field does.
inline std::int64_t recordDate(const json98::Json& value) {
    const double number = value.double_value();
    const double limit = 9223372036854775808.0;  // 2^63, exact as a double
    if (number >= -limit && number < limit) {
        return static_cast<std::int64_t>(number);
    }
    return std::numeric_limits<std::int64_t>::min();
}

}  // namespace velmora
