#pragma once
// How the program's window renders, shared by the program and by the tests and benches that
// show its pages as it does.
#include <QQuickGraphicsConfiguration>
#include <QQuickWindow>

namespace vlm {

// Before the window is first shown. The pages are flat and mostly translucent glass, so depth
// testing rejects little drawing; writing and testing depth for every pixel costs more than it
// saves, above all on a software rasterizer (the live page: a tenth less CPU there while
// traffic flows). Drawing order, and so the picture, is the same without it.
inline void applyWindowSettings(QQuickWindow& window) {
  QQuickGraphicsConfiguration config = window.graphicsConfiguration();
  config.setDepthBufferFor2D(false);
  window.setGraphicsConfiguration(config);
}

}  // namespace vlm
