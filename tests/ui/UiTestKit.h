// Helpers of the Qt tests: waiting with the event loop running, and screenshots kept as test
// artifacts.
#pragma once

#include <QElapsedTimer>
#include <QImage>
#include <QString>
#include <QWidget>
#include <functional>

namespace velnari::test {

// Processes Qt events until `done` holds or `ms` passed; returns done().
bool WaitFor(const std::function<bool()>& done, int ms);
// Processes Qt events for `ms`.
void Spin(int ms);
// The number of distinct colours of an image: a blank capture has one or two.
int DistinctColours(const QImage& image);
// Saves the widget's picture under the screenshot folder and returns the image.
QImage SaveArtifact(QWidget& widget, const QString& name);

}  // namespace velnari::test
