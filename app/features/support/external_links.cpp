/*
 * Turns address text into a QUrl and hands it to the replaceable opener or, when none is set, to
 * QDesktopServices, returning the success flag to the caller. The functions that take a context
 * item add a toast on failure, provided that item is still in a window.
 */
#include "features/support/external_links.h"

#include <QDesktopServices>

#include "build_config.h"
#include "features/support/bug_report.h"
#include "widgets/toast.h"

namespace vlm::app {

namespace {
UrlOpener& opener() {
  static UrlOpener o;
  return o;
}
}  // namespace

void setUrlOpener(UrlOpener o) { opener() = std::move(o); }

bool openUrlNow(const QString& address) {
  // Our addresses are already percent-encoded: take them as they are.
  const QUrl url = QUrl::fromEncoded(address.toUtf8(), QUrl::StrictMode);
  if (opener()) return opener()(url);
  return QDesktopServices::openUrl(url);
}

bool stillShown(const QPointer<QQuickItem>& item) { return item && item->window(); }

QString siteAddress(const QString& path) { return QString::fromUtf8(build::kSiteUrl) + path; }

bool openWebPage(QQuickItem* context, const QString& address) {
  // Guarded before the open call, since the item may be destroyed while that runs and a raw
  // pointer would then dangle.
  QPointer<QQuickItem> alive(context);
  const bool opened = openUrlNow(address);
  if (!opened && stillShown(alive)) Toasts::instance().show(QStringLiteral("Couldn’t open the browser"));
  return opened;
}

bool openExternal(QQuickItem* context, const QString& address) {
  QPointer<QQuickItem> alive(context);
  const bool opened = openUrlNow(address);
  if (!opened && stillShown(alive)) {
    Toasts::instance().show(address.startsWith(QLatin1String("mailto:"))
                                ? QStringLiteral("No email app found. Write to ") + BugReport::supportEmail()
                                : QStringLiteral("Couldn’t open the browser"));
  }
  return opened;
}

}  // namespace vlm::app
