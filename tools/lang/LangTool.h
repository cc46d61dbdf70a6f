// velnari-lang: the command line over the language data (Usage() in LangTool.cpp lists it).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace velnari {

// The built-in translation data by window class; nullptr for the build's bootstrap compiler,
// which is made before that data exists and so only compiles.
using TBuiltInDataFn = std::string_view (*)(std::string_view windowClass);

// Runs one command (args without the program name); returns the exit code: 0 done, 1 failed
// (bad input, missing key), 2 wrong usage.
int RunLangTool(const std::vector<std::string>& args, TBuiltInDataFn builtIn);

}  // namespace velnari
