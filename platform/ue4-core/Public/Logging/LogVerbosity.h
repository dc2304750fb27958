#pragma once

namespace ELogVerbosity {
// Lower is more severe. A line is written when its verbosity is at or below its
// category's current verbosity.
enum Type : unsigned char {
    NoLogging = 0,
    Fatal,
    Error,
    Warning,
    Display,
    Log,
    Verbose,
    VeryVerbose,
    All = VeryVerbose,
    NumVerbosity,
};
}  // namespace ELogVerbosity
