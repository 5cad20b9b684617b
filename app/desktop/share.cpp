/*
 * Offers a text to the host's share sheet first and falls back to the clipboard plus a short
 * message. shareOrCopy drives that order through the three functions in ShareHooks, which onMeter
 * binds to the meter's host, the application clipboard and the toasts. The work is a coroutine, so
 * the item that asked may be gone after a wait.
 */
#include "desktop/share.h"

#include <QClipboard>

#include "build_config.h"
#include "desktop/meter_channel.h"
#include "widgets/toast.h"

namespace vlm::app {

QString shareText() {
  return QStringLiteral(
             "I use Velmora to see my internet speed live in the system tray and run quick speed tests. "
             "Free, no ads. Get it here: ") +
         QString::fromUtf8(build::kSiteUrl);
}

const QString kShareText = shareText();

namespace {
// A coroutine of its own, so that the channel and the text live in its frame.
QCoro::Task<bool> meterShareText(MeterChannel meter, QString text, std::optional<QRectF> anchor) {
  QCoro::Task<bool> sharing = meter.shareText(text, anchor);
  co_return co_await sharing;
}
}  // namespace

ShareHooks ShareHooks::onMeter(const MeterChannel& meter) {
  ShareHooks h;
  // Not a coroutine itself: it hands a copy of the captured meter to meterShareText, so a waiting
  // call does not depend on this lambda staying alive.
  h.shareText = [meter](QString text, std::optional<QRectF> anchor) {
    return meterShareText(meter, std::move(text), anchor);
  };
  h.copyText = [](QString text) -> QCoro::Task<> {
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) app->clipboard()->setText(text);
    co_return;
  };
  h.showMessage = [](QString message) { Toasts::instance().show(message); };
  return h;
}

namespace {
bool onScreen(const QPointer<QQuickItem>& item) { return item && item->window(); }
}  // namespace

std::optional<QRectF> shareAnchor(const QQuickItem* item) {
  if (!item || !item->window()) return std::nullopt;
  const QPointF topLeft = item->mapToScene(QPointF(0, 0));
  return QRectF(topLeft, QSizeF(item->width(), item->height()));
}

QCoro::Task<> shareOrCopy(QQuickItem* context, QString text, ShareHooks hooks) {
  // QPointer turns null when the item is destroyed; the raw context must not be used after the
  // first wait.
  QPointer<QQuickItem> alive(context);
  const bool shared = co_await hooks.shareText(text, shareAnchor(context));
  if (shared) co_return;
  if (!onScreen(alive)) co_return;
  co_await hooks.copyText(text);
  if (!onScreen(alive)) co_return;
  // Toasts::show hides the message showing first.
  hooks.showMessage(QStringLiteral("Link copied, paste it anywhere"));
}

}  // namespace vlm::app
