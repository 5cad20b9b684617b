#pragma once
// Sharing a text: the system's share sheet when the host can show it, else the clipboard and
// a short message.
#include <QCoroTask>
#include <QGuiApplication>
#include <QPointer>
#include <QQuickItem>
#include <QRectF>
#include <functional>
#include <optional>

#include "desktop/meter_channel.h"

namespace vlm::app {

// The app's recommendation text, ending with the product site's address.
QString shareText();
extern const QString kShareText;

struct ShareHooks {
  // Asks the host for its share sheet; true when it was shown.
  std::function<QCoro::Task<bool>(QString text, std::optional<QRectF> anchor)> shareText;
  // Puts plain text on the clipboard.
  std::function<QCoro::Task<>(QString text)> copyText;
  // Replaces the short message at the bottom of the window.
  std::function<void(QString message)> showMessage;
  // The share sheet of `meter`'s host, the app's clipboard and the window's short message.
  static ShareHooks onMeter(const MeterChannel& meter);
};

// The rectangle of `item` in window coordinates, when it is laid out in a window.
std::optional<QRectF> shareAnchor(const QQuickItem* item);

// Shares through the host; on anything but a plain yes, copies the text and says so, as
// long as `context` is still on screen.
QCoro::Task<> shareOrCopy(QQuickItem* context, QString text, ShareHooks hooks);

}  // namespace vlm::app
