// The pictures compiled into the program: GIF pictures (still or animated) and bitmaps, found by
// name without regard to letter case. A name that is not there gives nothing, never an error.
#pragma once

#include <QHash>
#include <QMovie>
#include <QPixmap>
#include <QString>
#include <memory>

namespace velnari {

class TPictures {
 public:
  TPictures();

  bool HasGif(const QString& name) const;
  bool HasBitmap(const QString& name) const;
  // A movie for the GIF of that name, or nullptr. The caller owns it.
  std::unique_ptr<QMovie> Movie(const QString& name) const;
  // The first frame of the GIF of that name; null when there is none.
  QPixmap GifFrame(const QString& name) const;
  // The bitmap of that name; null when there is none. A glyph bitmap takes its bottom-left
  // pixel's colour as transparent, as button glyphs always have.
  QPixmap Bitmap(const QString& name, bool keyed = false) const;
  // Every name, in small letters (tests).
  QStringList GifNames() const { return m_Gifs.keys(); }
  QStringList BitmapNames() const { return m_Bitmaps.keys(); }

  // The set of the running program, read once.
  static const TPictures& Instance();

 private:
  QHash<QString, QString> m_Gifs;     // small-letter name -> resource path
  QHash<QString, QString> m_Bitmaps;
};

}  // namespace velnari
