/*
 * Helpers for the Qt tests. WaitFor polls a predicate while letting Qt deliver events in slices of
 * at most 20 ms, and Spin is WaitFor with a predicate that never holds. DistinctColours counts an
 * image's colours, and SaveArtifact grabs a widget and writes it as a PNG.
 */
#include "tests/ui/UiTestKit.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QSet>

namespace velnari::test {

bool WaitFor(const std::function<bool()>& done, int ms) {
  QElapsedTimer timer;
  timer.start();
  while (!done() && timer.elapsed() < ms) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return done();
}

void Spin(int ms) { WaitFor([] { return false; }, ms); }

int DistinctColours(const QImage& image) {
  QSet<QRgb> colours;
  const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
  for (int y = 0; y < rgb.height(); ++y) {
    for (int x = 0; x < rgb.width(); ++x) {
      colours.insert(rgb.pixel(x, y));
      // Counting stops just past 1000, so any larger result only means "many".
      if (colours.size() > 1000) return static_cast<int>(colours.size());
    }
  }
  return static_cast<int>(colours.size());
}

QImage SaveArtifact(QWidget& widget, const QString& name) {
  QDir().mkpath(QStringLiteral(VELNARI_SCREENSHOT_DIR));
  const QImage image = widget.grab().toImage();
  image.save(QStringLiteral(VELNARI_SCREENSHOT_DIR) + QLatin1Char('/') + name + QStringLiteral(".png"));
  return image;
}

}  // namespace velnari::test
