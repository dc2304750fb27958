#pragma once

// The engine log: categories and UE_LOG.
//
//   DECLARE_LOG_CATEGORY_EXTERN(LogThing, Log, All);   // in a header
//   DEFINE_LOG_CATEGORY(LogThing);                     // in one source file
//   UE_LOG(LogThing, Warning, TEXT("%s failed"), *Name);
//
// Formats are TCHAR texts; the stand-in formats %s (const TCHAR*), %d, %i, %u,
// %x, %c, %f and %%. A Fatal line ends the process. Safe on any thread.

#include "CoreTypes.h"
#include "Logging/LogCategory.h"
#include "Logging/LogVerbosity.h"

struct CORE_API FMsg {
    static void Logf(const ANSICHAR* File, int32 Line, const TCHAR* Category,
                     ELogVerbosity::Type Verbosity, const TCHAR* Format, ...);
};

#define DECLARE_LOG_CATEGORY_EXTERN(CategoryName, DefaultVerbosity, CompileTimeVerbosity) \
    extern struct FLogCategory##CategoryName                                              \
        : public FLogCategory<ELogVerbosity::DefaultVerbosity,                            \
                              ELogVerbosity::CompileTimeVerbosity> {                      \
        FLogCategory##CategoryName() : FLogCategory(TEXT(#CategoryName)) {}               \
    } CategoryName

#define DEFINE_LOG_CATEGORY(CategoryName) FLogCategory##CategoryName CategoryName

// The category's verbosity is checked before the arguments are evaluated.
#define UE_LOG(CategoryName, Verbosity, Format, ...)                                        \
    do {                                                                                    \
        static_assert(ELogVerbosity::Verbosity != ELogVerbosity::NoLogging &&               \
                          ELogVerbosity::Verbosity < ELogVerbosity::NumVerbosity,           \
                      "UE_LOG takes a verbosity from Fatal to VeryVerbose");                \
        if (ELogVerbosity::Verbosity <= FLogCategory##CategoryName::CompileTimeVerbosity && \
            !CategoryName.IsSuppressed(ELogVerbosity::Verbosity)) {                         \
            FMsg::Logf(__FILE__, __LINE__, CategoryName.GetCategoryName(),                  \
                       ELogVerbosity::Verbosity, Format, ##__VA_ARGS__);                    \
        }                                                                                   \
    } while (0)
