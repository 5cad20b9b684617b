#pragma once
// ShareImage: the share dialog's card and its three actions. It holds one rendered card (the
// image the preview shows and the actions hand on), runs Share, Copy and Save one at a time
// through the hooks it is given (the meter's, from QML), and says how each ended: close the
// dialog, show a short message, or both. The dialog's QML lays it out. UI thread; PNG
// encoding runs on the thread pool.
#include <QByteArray>
#include <QFuture>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QQuickItem>
#include <QString>
#include <QVariant>
#include <QRectF>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

#include "desktop/meter_channel.h"
#include "features/share/share_cards.h"

namespace vlm::app {

// A recorded card: PNG bytes and, when asked for, straight RGBA pixels rows top to bottom.
struct CapturedImage {
  int width = 0;
  int height = 0;
  QByteArray png;
  QByteArray rgba;  // empty unless asked for
};

// Encodes an image; nothing when the PNG encoder gives nothing.
std::optional<CapturedImage> encodeImage(const QImage& image, bool withRgba);
// The image's straight RGBA rows, top to bottom, without padding.
QByteArray straightRows(const QImage& image);

// The share dialog's texts for a result and for a usage period.
struct ShareTexts {
  QString title;
  QString shareText;
  QString fileStem;  // without extension
  static ShareTexts forResult(const SpeedTestResult& result);
  static ShareTexts forUsage(const QString& periodTitle);
};

// Where the actions hand the image on and where their messages go; onMeter asks the meter and
// shows the window's short message. A failure may come as false or as an exception.
struct ShareImageHooks {
  // The system's share sheet for the PNG named `name` (no extension); true when it was shown.
  std::function<QCoro::Task<bool>(QByteArray png, QString name, QString text, QString title,
                                  std::optional<QRectF> anchor)>
      shareImage;
  // The clipboard, with the PNG and straight RGBA rows; true when the image is on it.
  std::function<QCoro::Task<bool>(QByteArray png, QByteArray rgba, int width, int height)> copyImage;
  // Asks where to save and writes the file: its path, or nothing when the user cancelled.
  std::function<QCoro::Task<std::optional<QString>>(QByteArray png, QString name)> saveImage;
  // Replaces the short message at the bottom of the window.
  std::function<void(QString message)> showMessage;
  // Makes the card's PNG; runs on the thread pool, once per card.
  std::function<std::optional<CapturedImage>(const QImage& card)> encode = [](const QImage& card) {
    return encodeImage(card, false);
  };
  static ShareImageHooks onMeter(const MeterChannel& meter);
};

class ShareImage : public QObject, public QQmlParserStatus {
  Q_OBJECT
  Q_INTERFACES(QQmlParserStatus)
  QML_ELEMENT
  Q_PROPERTY(QString title READ title NOTIFY cardChanged)
  Q_PROPERTY(QString shareText READ shareText NOTIFY cardChanged)
  Q_PROPERTY(QString fileStem READ fileStem NOTIFY cardChanged)
  Q_PROPERTY(bool hasCard READ hasCard NOTIFY cardChanged)
  // The running action: "share", "copy", "save", or empty.
  Q_PROPERTY(QString busy READ busy NOTIFY busyChanged)
  // Set false by the dialog when it leaves the screen: a late answer then changes nothing.
  Q_PROPERTY(bool shown READ shown WRITE setShown NOTIFY shownChanged)

 public:
  // On the meter of the engine that makes it, from its completion on (before: on none).
  explicit ShareImage(QObject* parent = nullptr);
  // On `hooks`, each of them set.
  explicit ShareImage(ShareImageHooks hooks, QObject* parent = nullptr);
  ~ShareImage() override;

  void classBegin() override {}
  void componentComplete() override;

  QString title() const { return texts_.title; }
  QString shareText() const { return texts_.shareText; }
  QString fileStem() const { return texts_.fileStem; }
  bool hasCard() const { return !image_.isNull(); }
  QString busy() const { return busy_; }
  bool shown() const { return shown_; }
  void setShown(bool shown);

  // The card at 3x, as shown and as shared.
  const QImage& image() const { return image_; }
  void setCard(const ShareCard& card, ShareTexts texts);

  // `unit` a TestUnit value.
  Q_INVOKABLE void setResult(const vlm::app::SpeedTestResult& result, int unit);
  // `buckets` UsageBuckets as the usage page holds them: QML carries the list as an opaque
  // value (see UsageBuckets), so it comes as one and is checked here.
  Q_INVOKABLE bool setUsage(const QVariant& buckets, vlm::app::net_filter::NetFilter filter, bool byMonth, bool split,
                            const QString& title);

  // Starts an action ("share", "copy", "save"), not awaited; `shareButton` anchors the share sheet.
  Q_INVOKABLE void start(const QString& action, QQuickItem* shareButton = nullptr);
  // The same, awaitable (tests). Does nothing while an action runs.
  QCoro::Task<> run(QString action, QPointer<QQuickItem> shareButton);

  static QString failureText(const QString& action);

 Q_SIGNALS:
  void cardChanged();
  void busyChanged();
  void shownChanged();
  // A successful action: the dialog closes.
  void closeRequested();

 private:
  struct Outcome {
    bool close = false;
    std::optional<QString> message;
  };
  QCoro::Task<Outcome> act(QString action, QPointer<QQuickItem> shareButton);
  QCoro::Task<std::optional<CapturedImage>> capture(bool withRgba);
  void encodeCard();

  ShareImageHooks hooks_;
  bool engineMeter_ = false;  // made without hooks: the engine's meter's, once complete
  ShareTexts texts_;
  QImage image_;
  // The card's PNG and its RGBA rows: made once per card, as soon as it is painted.
  QFuture<std::optional<CapturedImage>> png_;
  QFuture<QByteArray> rgba_;
  QString busy_;
  bool shown_ = true;
};

}  // namespace vlm::app
