#pragma once

// A named log category with a verbosity that may be changed at run time (never
// above its compile-time verbosity). Categories are process-wide objects of the
// module that defines them; each registers with Core for as long as it lives, so
// that its verbosity can be set by name. Reading the verbosity takes no lock;
// change it only while no other thread logs to the category.

#include "CoreTypes.h"
#include "Logging/LogVerbosity.h"

struct CORE_API FLogCategoryBase {
    // InCategoryName must outlive the category (a literal).
    FLogCategoryBase(const TCHAR* InCategoryName, ELogVerbosity::Type DefaultVerbosity,
                     ELogVerbosity::Type CompileTimeVerbosity);
    ~FLogCategoryBase();
    FLogCategoryBase(const FLogCategoryBase&) = delete;
    FLogCategoryBase& operator=(const FLogCategoryBase&) = delete;

    bool IsSuppressed(ELogVerbosity::Type VerbosityLevel) const {
        return VerbosityLevel > Verbosity;
    }
    const TCHAR* GetCategoryName() const { return CategoryName; }
    ELogVerbosity::Type GetVerbosity() const { return Verbosity; }
    // Clamped to the compile-time verbosity.
    void SetVerbosity(ELogVerbosity::Type NewVerbosity);

  private:
    const TCHAR* CategoryName;
    ELogVerbosity::Type Verbosity;
    ELogVerbosity::Type CompileTimeVerbosity;
};

template <ELogVerbosity::Type InDefaultVerbosity, ELogVerbosity::Type InCompileTimeVerbosity>
struct FLogCategory : public FLogCategoryBase {
    static_assert(InDefaultVerbosity <= InCompileTimeVerbosity,
                  "the default verbosity is compiled in");
    static constexpr ELogVerbosity::Type CompileTimeVerbosity = InCompileTimeVerbosity;

    explicit FLogCategory(const TCHAR* InCategoryName)
        : FLogCategoryBase(InCategoryName, InDefaultVerbosity, InCompileTimeVerbosity) {}
};
