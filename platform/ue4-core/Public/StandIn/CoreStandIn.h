#pragma once

// Hooks of the engine stand-in's own, for tests: they let a test read the lines
// that reach the engine log, set a category's verbosity by name (as the editor's
// "Log <Category> <Verbosity>" command would) and count engine allocations.
// Nothing here exists in the engine; plug-in code never includes this header.

#include <vector>

#include "Containers/UnrealString.h"
#include "CoreTypes.h"
#include "Logging/LogVerbosity.h"

namespace CoreStandIn {

struct FLogLine {
    FString Category;
    ELogVerbosity::Type Verbosity;
    // As formatted, line ending included.
    FString Text;
};

// While one lives, every logged line is kept here instead of going to stderr.
// Captures nest: the innermost one receives the lines. Create and destroy them
// on one thread; lines may come from any thread.
class CORE_API FScopedLogCapture {
  public:
    FScopedLogCapture();
    ~FScopedLogCapture();
    FScopedLogCapture(const FScopedLogCapture&) = delete;
    FScopedLogCapture& operator=(const FScopedLogCapture&) = delete;

    std::vector<FLogLine> Lines() const;

  private:
    friend struct FLogSinkAccess;
    std::vector<FLogLine> Captured;
    FScopedLogCapture* Outer;
};

// Sets the verbosity of every live category of that name; false when there is none.
CORE_API bool SetCategoryVerbosity(const TCHAR* CategoryName, ELogVerbosity::Type Verbosity);

// True while a category of that name lives; its verbosity goes to *Verbosity when
// that is not null.
CORE_API bool FindCategory(const TCHAR* CategoryName, ELogVerbosity::Type* Verbosity);

// Blocks taken from FMemory and not yet freed, process-wide.
CORE_API int64 LiveAllocationCount();

}  // namespace CoreStandIn
