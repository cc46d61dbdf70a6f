// The compiler of the language sources (data/lang/<WindowClass>.lang, UTF-8) into translation
// data in its byte layout. The source format is described in the README ("Language data").
#pragma once

#include <string>
#include <vector>

namespace velnari {

struct TLangSourceResult {
  std::string Data;                   // the translation data, Windows-1252
  std::vector<std::string> Included;  // the files named by "<@" lines, as opened
};

// False with "file:line: reason" in `error` when the source cannot be read or is wrong.
bool CompileLangSource(const std::string& sourcePath, TLangSourceResult& result, std::string& error);

}  // namespace velnari
