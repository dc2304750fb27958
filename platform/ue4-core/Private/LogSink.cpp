// The engine log of the stand-in: the category registry, UE_LOG's sink and the
// capture that tests read. One mutex guards the registry and the capture.

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "Containers/StringConv.h"
#include "Logging/LogCategory.h"
#include "Logging/LogMacros.h"
#include "StandIn/CoreStandIn.h"

namespace CoreStandIn {

// Lets FMsg::Logf append to a capture's private list. It takes no lock itself, so the caller must
// hold FLogState::Mutex.
struct FLogSinkAccess {
    static std::vector<FLogLine>& Captured(FScopedLogCapture& Capture) { return Capture.Captured; }
};

namespace {

struct FLogState {
    std::mutex Mutex;
    std::vector<FLogCategoryBase*> Categories;
    // The innermost live capture, or null when lines go to standard error. Each capture remembers
    // the one before it in Outer, which makes this the top of a stack.
    FScopedLogCapture* Capture = nullptr;
};

// Never destroyed: categories of modules still loaded at exit unregister after
// Core's own static objects may already be gone.
FLogState& State() {
    static FLogState* const Instance = new FLogState();
    return *Instance;
}

// Stops at the first difference or at the end of Left; the last comparison is true only if both
// texts ended there. "Log" against "LogTemp" compares the terminator with 'T' and fails. Case
// matters.
bool SameName(const TCHAR* Left, const TCHAR* Right) {
    while (*Left != 0 && *Left == *Right) {
        ++Left;
        ++Right;
    }
    return *Left == *Right;
}

const char* VerbosityName(ELogVerbosity::Type Verbosity) {
    switch (Verbosity) {
        case ELogVerbosity::Fatal:
            return "Fatal";
        case ELogVerbosity::Error:
            return "Error";
        case ELogVerbosity::Warning:
            return "Warning";
        case ELogVerbosity::Display:
            return "Display";
        case ELogVerbosity::Log:
            return "Log";
        case ELogVerbosity::Verbose:
            return "Verbose";
        case ELogVerbosity::VeryVerbose:
            return "VeryVerbose";
        default:
            return "NoLogging";
    }
}

// Widens each char unchanged, without decoding UTF-8, which is enough for the ASCII text that
// AppendNumber passes.
void AppendAscii(std::basic_string<TCHAR>& Out, const char* Text) {
    for (; *Text != '\0'; ++Text) {
        Out.push_back(static_cast<TCHAR>(*Text));
    }
}

// NumberFormat must match T, since snprintf cannot check it. Its size argument keeps the write
// inside Buffer whatever the value.
template <typename T>
void AppendNumber(std::basic_string<TCHAR>& Out, const char* NumberFormat, T Value) {
    char Buffer[64];
    std::snprintf(Buffer, sizeof(Buffer), NumberFormat, Value);
    AppendAscii(Out, Buffer);
}

// %s takes a TCHAR text, as in the engine; the C library's wide printf disagrees
// between platforms on that, so the stand-in formats by itself.
std::basic_string<TCHAR> FormatV(const TCHAR* Format, va_list Args) {
    std::basic_string<TCHAR> Out;
    for (const TCHAR* It = Format; *It != 0; ++It) {
        // A percent sign that ends the format has no conversion to go with it and is copied as it
        // stands, so "100%" prints whole.
        if (*It != TEXT('%') || It[1] == 0) {
            Out.push_back(*It);
            continue;
        }
        // Exactly one character is read as the conversion: flags, widths, precisions and length
        // modifiers are not understood.
        const TCHAR Conversion = *++It;
        switch (Conversion) {
            case TEXT('%'):
                Out.push_back(TEXT('%'));
                break;
            case TEXT('s'): {
                const TCHAR* Text = va_arg(Args, const TCHAR*);
                Out += Text != nullptr ? Text : TEXT("(null)");
                break;
            }
            case TEXT('c'):
                // Variadic calls promote small character types to int, so it must be read back as
                // int.
                Out.push_back(static_cast<TCHAR>(va_arg(Args, int)));
                break;
            case TEXT('d'):
            case TEXT('i'):
                AppendNumber(Out, "%d", va_arg(Args, int));
                break;
            case TEXT('u'):
                AppendNumber(Out, "%u", va_arg(Args, unsigned));
                break;
            case TEXT('x'):
                AppendNumber(Out, "%x", va_arg(Args, unsigned));
                break;
            case TEXT('f'):
                AppendNumber(Out, "%f", va_arg(Args, double));
                break;
            // An unknown conversion is echoed and takes no argument: "%5d" comes out as "%5d".
            default:
                Out.push_back(TEXT('%'));
                Out.push_back(Conversion);
                break;
        }
    }
    return Out;
}

}  // namespace

// Pushes this capture on top of the current one, which receives nothing until this one ends.
FScopedLogCapture::FScopedLogCapture() {
    FLogState& Log = State();
    std::lock_guard<std::mutex> Lock(Log.Mutex);
    Outer = Log.Capture;
    Log.Capture = this;
}

FScopedLogCapture::~FScopedLogCapture() {
    FLogState& Log = State();
    std::lock_guard<std::mutex> Lock(Log.Mutex);
    // Restores the outer capture without checking that this one is on top, so captures must end in
    // the reverse order of their creation, as scoped objects do.
    Log.Capture = Outer;
}

std::vector<FLogLine> FScopedLogCapture::Lines() const {
    std::lock_guard<std::mutex> Lock(State().Mutex);
    return Captured;
}

// Goes on after a match so that every category registered under the name changes; returns false if
// there was none. SetVerbosity takes no lock, so it can be called with the mutex held.
bool SetCategoryVerbosity(const TCHAR* CategoryName, ELogVerbosity::Type Verbosity) {
    FLogState& Log = State();
    std::lock_guard<std::mutex> Lock(Log.Mutex);
    bool Found = false;
    for (FLogCategoryBase* Category : Log.Categories) {
        if (SameName(Category->GetCategoryName(), CategoryName)) {
            Category->SetVerbosity(Verbosity);
            Found = true;
        }
    }
    return Found;
}

// Reports the first match only. Verbosity may be null to ask just whether the category exists, and
// is left untouched when it does not.
bool FindCategory(const TCHAR* CategoryName, ELogVerbosity::Type* Verbosity) {
    FLogState& Log = State();
    std::lock_guard<std::mutex> Lock(Log.Mutex);
    for (FLogCategoryBase* Category : Log.Categories) {
        if (SameName(Category->GetCategoryName(), CategoryName)) {
            if (Verbosity != nullptr) {
                *Verbosity = Category->GetVerbosity();
            }
            return true;
        }
    }
    return false;
}

}  // namespace CoreStandIn

using CoreStandIn::FLogSinkAccess;

FLogCategoryBase::FLogCategoryBase(const TCHAR* InCategoryName,
                                   ELogVerbosity::Type DefaultVerbosity,
                                   ELogVerbosity::Type InCompileTimeVerbosity)
    : CategoryName(InCategoryName),
      Verbosity(DefaultVerbosity),
      CompileTimeVerbosity(InCompileTimeVerbosity) {
    CoreStandIn::FLogState& Log = CoreStandIn::State();
    std::lock_guard<std::mutex> Lock(Log.Mutex);
    Log.Categories.push_back(this);
}

FLogCategoryBase::~FLogCategoryBase() {
    CoreStandIn::FLogState& Log = CoreStandIn::State();
    std::lock_guard<std::mutex> Lock(Log.Mutex);
    // Erasing invalidates the iterator, so the loop has to end right there.
    for (auto It = Log.Categories.begin(); It != Log.Categories.end(); ++It) {
        if (*It == this) {
            Log.Categories.erase(It);
            break;
        }
    }
}

// Larger values mean more output, and the compile-time level is the ceiling: a category compiled
// at Log that is asked for VeryVerbose stays at Log.
void FLogCategoryBase::SetVerbosity(ELogVerbosity::Type NewVerbosity) {
    Verbosity = NewVerbosity > CompileTimeVerbosity ? CompileTimeVerbosity : NewVerbosity;
}

// Tests no verbosity against the category: each call that gets here is recorded or printed.
void FMsg::Logf(const ANSICHAR* File, int32 Line, const TCHAR* Category,
                ELogVerbosity::Type Verbosity, const TCHAR* Format, ...) {
    va_list Args;
    va_start(Args, Format);
    CoreStandIn::FLogLine Entry{FString(Category), Verbosity,
                                FString(CoreStandIn::FormatV(Format, Args).c_str())};
    va_end(Args);

    CoreStandIn::FLogState& Log = CoreStandIn::State();
    {
        std::lock_guard<std::mutex> Lock(Log.Mutex);
        // A capture takes the line instead of standard error, not in addition to it.
        if (Log.Capture != nullptr) {
            FLogSinkAccess::Captured(*Log.Capture).push_back(Entry);
        } else {
            // Copied into a string because the converted text lives only until the end of the full
            // expression.
            const std::string Text = TCHAR_TO_UTF8(*Entry.Text);
            // "done" gets a newline added, "done\n" does not get a second one.
            const bool Terminated = !Text.empty() && Text.back() == '\n';
            std::fprintf(stderr, "%s: %s: %s%s", TCHAR_TO_UTF8(Category),
                         CoreStandIn::VerbosityName(Verbosity), Text.c_str(),
                         Terminated ? "" : "\n");
        }
    }
    // Runs after the lock is released and the line has been captured or printed, so the message is
    // not lost to the abort.
    if (Verbosity == ELogVerbosity::Fatal) {
        std::fprintf(stderr, "Fatal error logged at %s:%d\n", File, static_cast<int>(Line));
        std::abort();
    }
}
