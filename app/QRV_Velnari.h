// The program entry: the start-up that runs before any window exists.
#pragma once

#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Platform.h"

namespace velnari {

// Runs the program's start-up without windows: the trace switched off and the Windows version
// detected; a refused system (95, 95 OSR2, NT4) gets the support window's message on `err` as
// plain text and the result 1. Otherwise the language data, the trace switch and the test mode
// of the command line (`params`, params[0] being the program path) are set up as the wizard
// window's creation does, what was done is reported on `out`, and the result is 0. Only the
// platform's version record and executable path are used; nothing touches the network.
int RunStartupWithoutWindows(const TPlatform& platform, const std::vector<std::string>& params,
                             std::ostream& out, std::ostream& err);

// The text an HTML label would show, for a terminal: tags dropped, BR and paragraph ends as line
// breaks, white space folded as a browser folds it, the usual entities decoded.
std::string HtmlToPlainText(std::string_view html);

}  // namespace velnari
