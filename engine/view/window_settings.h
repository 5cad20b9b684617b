#pragma once
// How the program's window renders, shared by the program and by the tests and benches that
// show its pages as it does.
#include <QQuickGraphicsConfiguration>
#include <QQuickWindow>

namespace vlm {

// Before the window is first shown. The pages are flat and mostly translucent glass, so depth
// testing rejects little drawing, while writing and testing depth costs at every pixel drawn,
// above all on a software rasterizer. Drawing order, and so the picture, is the same without it.
inline void applyWindowSettings(QQuickWindow& window) {
  QQuickGraphicsConfiguration config = window.graphicsConfiguration();
  config.setDepthBufferFor2D(false);
  window.setGraphicsConfiguration(config);
}

}  // namespace vlm
