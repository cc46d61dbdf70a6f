#include "ui/Skin.h"

#include <QApplication>
#include <QFile>

namespace velnari {

QString BuiltInSkin() {
  QFile file(QStringLiteral(":/skins/default.qss"));
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(file.readAll());
}

QString ReadSkinFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  // Skin files are small; anything huge is not a skin and is refused rather than parsed.
  constexpr qint64 Largest = 1 << 20;
  if (file.size() > Largest) return {};
  return QString::fromUtf8(file.readAll());
}

QString ApplySkin(QApplication& application, bool active, const QString& file) {
  QString sheet;
  if (active) {
    if (!file.isEmpty()) sheet = ReadSkinFile(file);
    if (sheet.isEmpty()) sheet = BuiltInSkin();
  }
  application.setStyleSheet(sheet);
  return sheet;
}

}  // namespace velnari
