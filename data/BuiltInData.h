// The data compiled into the program from the sources under data/.
#pragma once

#include <string_view>

namespace velnari {

// The built-in translation data of a window's language module, in its byte layout, by the
// window's class name: "TFormWZ", "TFormWait", "TFormSupport", "TForm_Saisi", "TAdapter_Detail".
// Empty for any other name.
std::string_view BuiltInTranslationData(std::string_view windowClass);

}  // namespace velnari
