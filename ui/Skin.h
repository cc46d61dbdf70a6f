// The skin: a Qt style sheet. The built-in one is compiled into the program; a ".skn" file next
// to the executable replaces it; with the skin engine off the system style is used.
#pragma once

#include <QString>

class QApplication;

namespace velnari {

// The built-in skin.
QString BuiltInSkin();
// The style sheet of a skin file; empty when it cannot be read (the built-in skin is then used).
QString ReadSkinFile(const QString& path);
// Applies the skin choice to the application: the style sheet of `file` (or the built-in one
// when `file` is empty or unreadable) when `active`, no style sheet otherwise. Returns the style
// sheet applied.
QString ApplySkin(QApplication& application, bool active, const QString& file);

}  // namespace velnari
