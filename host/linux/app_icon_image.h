#pragma once
// The program's own icon, drawn in code so every size is sharp.
#include <QIcon>
#include <QImage>

#include "codec/encodable_value.h"

namespace vlm::host {

// The icon at size x size pixels, straight-alpha RGBA (QImage::Format_RGBA8888). A null
// image for a size below 1.
QImage RenderAppIcon(int size);
// The same as bytes, top row first: size x size x 4. Empty outside 1..256.
ByteList AppIconRgba(int size);
// A QIcon with the usual sizes, for windows and the tray.
QIcon AppIcon();

}  // namespace vlm::host
