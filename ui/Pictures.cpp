/*
 * Indexes the GIF and BMP files compiled into the program's resources once, by file name without
 * extension in small letters, and hands them out as movies, still frames or pixmaps. Every lookup
 * lowers the asked name first, so letter case never matters. A name that is not indexed gives
 * nullptr or a null pixmap.
 */
#include "ui/Pictures.h"

#include <QBitmap>
#include <QDir>
#include <QFileInfo>
#include <QImage>

namespace velnari {

namespace {

void Index(const QString& folder, QHash<QString, QString>& names) {
  const QDir dir(folder);
  for (const QFileInfo& file : dir.entryInfoList(QDir::Files)) {
    // The name loses only its last suffix, so "a.b.gif" is indexed as "a.b". Two files whose names
    // differ only in case share one key, and the later insert replaces the earlier.
    names.insert(file.completeBaseName().toLower(), file.absoluteFilePath());
  }
}

}  // namespace

TPictures::TPictures() {
  Index(QStringLiteral(":/pictures/gif"), m_Gifs);
  Index(QStringLiteral(":/pictures/bmp"), m_Bitmaps);
}

const TPictures& TPictures::Instance() {
  // A function-local static is built on the first call and kept, so the resource folders are
  // listed only once.
  static const TPictures pictures;
  return pictures;
}

bool TPictures::HasGif(const QString& name) const { return m_Gifs.contains(name.toLower()); }

bool TPictures::HasBitmap(const QString& name) const { return m_Bitmaps.contains(name.toLower()); }

std::unique_ptr<QMovie> TPictures::Movie(const QString& name) const {
  const auto path = m_Gifs.constFind(name.toLower());
  if (path == m_Gifs.constEnd()) return nullptr;
  auto movie = std::make_unique<QMovie>(*path);
  movie->setCacheMode(QMovie::CacheAll);
  // A file Qt cannot read as a movie yields nullptr, and the unique_ptr frees the movie it made.
  if (!movie->isValid()) return nullptr;
  return movie;
}

QPixmap TPictures::GifFrame(const QString& name) const {
  const auto path = m_Gifs.constFind(name.toLower());
  if (path == m_Gifs.constEnd()) return {};
  return QPixmap(*path);
}

QPixmap TPictures::Bitmap(const QString& name, bool keyed) const {
  const auto path = m_Bitmaps.constFind(name.toLower());
  if (path == m_Bitmaps.constEnd()) return {};
  QImage image(*path);
  if (image.isNull()) return {};
  if (!keyed) return QPixmap::fromImage(image);
  // The key is the pixel at column 0 of the last row; for a 16x16 bitmap that is (0, 15).
  const QColor key = image.pixelColor(0, image.height() - 1);
  QPixmap pixmap = QPixmap::fromImage(image);
  // The mask compares each pixel with the key's exact RGB value, so a near colour is not treated
  // as the key.
  pixmap.setMask(QBitmap::fromImage(image.createMaskFromColor(key.rgb(), Qt::MaskInColor)));
  return pixmap;
}

}  // namespace velnari
