#pragma once
// Opening web pages and mail drafts through the platform (QDesktopServices), with the short
// message the user sees when that fails. The product site's and the support address are
// settings of the build. UI thread only.
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QUrl>
#include <functional>

namespace vlm::app {

using UrlOpener = std::function<bool(const QUrl& url)>;
// Replaces how addresses are opened (tests); an empty opener restores the platform's.
void setUrlOpener(UrlOpener opener);
// Asks the platform (or the replacement) to open the address.
bool openUrlNow(const QString& address);

// The item still exists and stands in a window (its page is still shown).
bool stillShown(const QPointer<QQuickItem>& item);

// The product site's address followed by `path` ("/privacy/").
QString siteAddress(const QString& path);

// Opens a web page; "Couldn’t open the browser" for 4 s when that fails and the page is
// still shown.
bool openWebPage(QQuickItem* context, const QString& address);
// Opens a web page or a mail draft; a failed mailto says where to write instead.
bool openExternal(QQuickItem* context, const QString& address);

}  // namespace vlm::app
