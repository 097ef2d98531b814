// Python judges for the foundation tests: the system interpreter (vokt::kPython) runs a
// short script over arguments; a missing interpreter or module fails the test that asked.
#pragma once

#include "support/support.h"

#include <cstdio>
#include <string>
#include <vector>

namespace vokt {

// The exact text of a value, for python's float.fromhex ("inf", "-inf", "nan" as they are).
inline std::string ExactText(double v) {
    char text[48];
    std::snprintf(text, sizeof text, "%a", v);
    return text;
}

// Runs the script with the arguments; the caller asserts status 0.
inline CommandResult RunPython(std::string const& script, std::vector<std::string> const& args) {
    std::vector<std::string> argv = {kPython, "-c", script};
    argv.insert(argv.end(), args.begin(), args.end());
    return run(argv);
}

}  // namespace vokt
