// The tags of scenario texts: "@_" name "_@" asks the user for a value, "@!" name "!@" stands for
// a dictionary entry. This is the scan that finds them; the engine decides what a name is worth.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace velnari {

inline constexpr std::string_view InputTagOpen = "@_";
inline constexpr std::string_view InputTagClose = "_@";
inline constexpr std::string_view DicoTagOpen = "@!";
inline constexpr std::string_view DicoTagClose = "!@";

// True when the text holds both delimiters of a kind: only then is it scanned for that kind.
bool HasTags(std::string_view text, std::string_view open, std::string_view close);

// Copies `text`, putting value(name) in place of every open-name-close tag. Delimiters compare
// exactly and names are taken verbatim, blanks included. The closing delimiter is looked for from
// the third character of a tag on, so "@__@" is the empty name. A tag that is never closed is
// dropped with everything after its opening. The scan stays inside the text: a delimiter cut off
// by the end of the text is no delimiter.
std::string ReplaceTags(std::string_view text, std::string_view open, std::string_view close,
                        const std::function<std::string(const std::string& name)>& value);

}  // namespace velnari
