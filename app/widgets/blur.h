#pragma once
// A normal (Gaussian-like) blur for painted glows: three box passes approximate a Gaussian
// of the given sigma (in device pixels). Works on ARGB32 premultiplied images in place.
#include <QImage>

namespace vlm::app {

void blurImage(QImage& image, double sigma);

}  // namespace vlm::app
