/*
 * Takes a painted share card, keeps its pixels and encodings, and carries out one share, copy or
 * save at a time. Setting a card renders it on the UI thread and at once queues PNG and RGBA work
 * on the thread pool, and the two futures stay as members until the next card. An action waits for
 * those futures, hands the bytes to a hook and comes back as an outcome, which the caller turns
 * into signals and a message. For an object made without hooks, the ones used in QML are put in
 * place at component completion, so actions belong after it.
 */
#include "features/share/share_image.h"

#include <QFuture>
#include <QLocale>
#include <QPromise>
#include <QThreadPool>
#include <QUrl>
#include <cstring>
#include <exception>
#include <stdexcept>

#include <qcoro/qcorofuture.h>

#include "build_config.h"
#include "core/app_log.h"
#include "core/detached.h"
#include "core/format.h"
#include "desktop/meter_channel.h"
#include "desktop/share.h"
#include "features/share/png_writer.h"
#include "widgets/toast.h"

namespace vlm::app {

// Format_RGBA8888 fixes the byte order as R, G, B, A with alpha not premultiplied. A row is width
// * 4 bytes: a 1080 x 1350 card gives 4320 per row and 5,832,000 in all. The buffer starts
// uninitialized because the loop fills each byte of it.
QByteArray straightRows(const QImage& image) {
  const QImage straight = image.convertToFormat(QImage::Format_RGBA8888);
  const qsizetype row = qsizetype(straight.width()) * 4;
  QByteArray out(row * straight.height(), Qt::Uninitialized);
  // Rows one after another, without the scan lines' padding.
  for (int y = 0; y < straight.height(); ++y) std::memcpy(out.data() + row * y, straight.constScanLine(y), size_t(row));
  return out;
}

// Gives nothing for a null image or an empty PNG, so a caller that gets a value always has PNG
// bytes.
std::optional<CapturedImage> encodeImage(const QImage& image, bool withRgba) {
  if (image.isNull()) return std::nullopt;
  CapturedImage out;
  out.width = image.width();
  out.height = image.height();
  out.png = writePng(image);
  if (out.png.isEmpty()) return std::nullopt;
  if (withRgba) out.rgba = straightRows(image);
  return out;
}

namespace {
QString siteUrl() { return QString::fromUtf8(build::kSiteUrl); }
}  // namespace

// The time in the file stem is written with a dot, 09.07 and not 09:07, because Windows does not
// accept a colon in a file name.
ShareTexts ShareTexts::forResult(const SpeedTestResult& result) {
  return {QStringLiteral("Share your result"), QStringLiteral("Test yours: ") + siteUrl(),
          QStringLiteral("Speed test ") + english().toString(result.at(), QStringLiteral("d MMM yyyy HH.mm"))};
}

ShareTexts ShareTexts::forUsage(const QString& periodTitle) {
  return {QStringLiteral("Share your data usage"), QStringLiteral("Track yours: ") + siteUrl(),
          QStringLiteral("Data usage ") + periodTitle};
}

namespace {
// Coroutines of their own, so that the channel and the arguments live in their frames while
// the meter works.
QCoro::Task<bool> meterShare(MeterChannel meter, QByteArray png, QString name, QString text, QString title,
                             std::optional<QRectF> anchor) {
  QCoro::Task<bool> sharing = meter.shareImage(png, name, text, title, anchor);
  co_return co_await sharing;
}
QCoro::Task<bool> meterCopy(MeterChannel meter, QByteArray png, QByteArray rgba, int width, int height) {
  QCoro::Task<bool> copying = meter.copyImage(png, rgba, width, height);
  co_return co_await copying;
}
QCoro::Task<std::optional<QString>> meterSave(MeterChannel meter, QByteArray png, QString name) {
  QCoro::Task<std::optional<QString>> saving = meter.saveImage(png, name);
  co_return co_await saving;
}
}  // namespace

// The lambdas are not coroutines themselves: each passes a copy of its captured channel to one of
// the coroutines above. A call under way therefore does not depend on the std::function that
// started it, which componentComplete may replace.
ShareImageHooks ShareImageHooks::onMeter(const MeterChannel& meter) {
  ShareImageHooks h;
  h.shareImage = [meter](QByteArray png, QString name, QString text, QString title, std::optional<QRectF> anchor) {
    return meterShare(meter, std::move(png), std::move(name), std::move(text), std::move(title), anchor);
  };
  h.copyImage = [meter](QByteArray png, QByteArray rgba, int width, int height) {
    return meterCopy(meter, std::move(png), std::move(rgba), width, height);
  };
  h.saveImage = [meter](QByteArray png, QString name) { return meterSave(meter, std::move(png), std::move(name)); };
  // show() hides the message that is showing first.
  h.showMessage = [](const QString& message) { Toasts::instance().show(message); };
  return h;
}

ShareImage::ShareImage(QObject* parent) : ShareImage(ShareImageHooks::onMeter(MeterChannel()), parent) {
  engineMeter_ = true;
}

ShareImage::ShareImage(ShareImageHooks hooks, QObject* parent) : QObject(parent), hooks_(std::move(hooks)) {
  Q_ASSERT(hooks_.shareImage && hooks_.copyImage && hooks_.saveImage && hooks_.showMessage && hooks_.encode);
}
ShareImage::~ShareImage() = default;

void ShareImage::componentComplete() {
  if (!engineMeter_) return;
  // onMeter builds a fresh set of hooks with the default encoder, so the current encoder is
  // carried over by hand.
  const auto encode = hooks_.encode;
  hooks_ = ShareImageHooks::onMeter(MeterChannel::of(this));
  hooks_.encode = encode;
}

// Hiding does not cancel a running action. Its work goes on, and run drops the ending when it sees
// shown_ false.
void ShareImage::setShown(bool shown) {
  if (shown == shown_) return;
  shown_ = shown;
  Q_EMIT shownChanged();
}

// Texts, image and futures are all replaced before the one signal, because cardChanged announces
// all the card's properties and a handler may read them or start an action straight away.
void ShareImage::setCard(const ShareCard& card, ShareTexts texts) {
  texts_ = std::move(texts);
  image_ = card.render(card::kPixelRatio);
  encodeCard();
  Q_EMIT cardChanged();
}

void ShareImage::setResult(const SpeedTestResult& result, int unit) {
  // A number other than Mbs counts as Mbps, so a bad value from QML still gives a card.
  const TestUnit u = unit == int(TestUnit::Mbs) ? TestUnit::Mbs : TestUnit::Mbps;
  setCard(ResultCard(result, u, systemUses24HourClock()), ShareTexts::forResult(result));
}

bool ShareImage::setUsage(const QVariant& buckets, NetFilter filter, bool byMonth, bool split, const QString& title) {
  // An empty period is still a card; anything else that is not a bucket list is refused.
  if (buckets.isValid() && !buckets.canConvert<UsageBuckets>()) {
    AppLog::instance().w(QStringLiteral("Share image: not a usage list"));
    return false;
  }
  // An invalid variant yields an empty bucket list here. Mind the order of the two bools:
  // UsageCard takes split before byMonth, the reverse of this method, and the compiler would not
  // notice a swap.
  setCard(UsageCard(title, buckets.value<UsageBuckets>(), filter, split, byMonth), ShareTexts::forUsage(title));
  return true;
}

QString ShareImage::failureText(const QString& action) {
  if (action == QLatin1String("share")) return QStringLiteral("Couldn't open sharing, please try again");
  if (action == QLatin1String("copy")) return QStringLiteral("Couldn't copy the image, please try again");
  return QStringLiteral("Couldn't save the image, please try again");
}

void ShareImage::start(const QString& action, QQuickItem* shareButton) {
  runDetached(run(action, QPointer<QQuickItem>(shareButton)));
}

QCoro::Task<> ShareImage::run(QString action, QPointer<QQuickItem> shareButton) {
  // A second action is dropped silently, not queued. busy_ is set before the first wait, so a
  // quick second click already finds it.
  if (!busy_.isEmpty()) co_return;
  busy_ = action;
  Q_EMIT busyChanged();
  AppLog::instance().i(QStringLiteral("Share image: ") + action);
  // The message host, taken now: a message after the dialog closed shows below it.
  const std::function<void(QString)> showMessage = hooks_.showMessage;
  QPointer<ShareImage> self(this);
  Outcome outcome;
  try {
    QCoro::Task<Outcome> acting = act(action, shareButton);
    outcome = co_await acting;
  } catch (const std::exception& e) {
    AppLog::instance().w(QStringLiteral("Share image: %1 failed: %2").arg(action, QString::fromUtf8(e.what())));
    outcome = {false, failureText(action)};
  } catch (...) {
    AppLog::instance().w(QStringLiteral("Share image: %1 failed: unknown error").arg(action));
    outcome = {false, failureText(action)};
  }
  // The object may have been destroyed during the wait, so self is tested before any member is
  // touched. When the dialog is hidden, failures stay silent too.
  if (!self || !self->shown_) co_return;
  busy_.clear();
  Q_EMIT busyChanged();
  // busy_ is already empty here, so handlers see an idle object. A handler may also delete this
  // object, which is why only locals are used after the signal.
  if (outcome.close) Q_EMIT closeRequested();
  if (outcome.message) showMessage(*outcome.message);
}

// Turns an action into an outcome. Failure arrives as false, as a missing image or as an
// exception, and run gives exceptions the same failureText after logging them.
QCoro::Task<ShareImage::Outcome> ShareImage::act(QString action, QPointer<QQuickItem> shareButton) {
  const QString stem = texts_.fileStem;
  if (action == QLatin1String("share")) {
    // Copied before the first wait, so a card set meanwhile does not change the words that go with
    // this picture.
    const QString text = texts_.shareText, title = texts_.title;
    QCoro::Task<std::optional<CapturedImage>> capturing = capture(false);
    const std::optional<CapturedImage> image = co_await capturing;
    // The button can vanish or leave its window while the PNG is awaited, and the anchor is worked
    // out from it only now.
    if (!image || !shareButton || !shareButton->window()) co_return Outcome{false, failureText(action)};
    const std::optional<QRectF> anchor = shareAnchor(shareButton);
    QCoro::Task<bool> sharing = hooks_.shareImage(image->png, stem, text, title, anchor);
    const bool shown = co_await sharing;
    co_return shown ? Outcome{true, std::nullopt} : Outcome{false, failureText(action)};
  }
  if (action == QLatin1String("copy")) {
    QCoro::Task<std::optional<CapturedImage>> capturing = capture(true);
    const std::optional<CapturedImage> image = co_await capturing;
    if (!image) co_return Outcome{false, failureText(action)};
    QCoro::Task<bool> copying = hooks_.copyImage(image->png, image->rgba, image->width, image->height);
    const bool copied = co_await copying;
    co_return copied ? Outcome{true, QStringLiteral("Image copied")} : Outcome{false, failureText(action)};
  }
  if (action == QLatin1String("save")) {
    QCoro::Task<std::optional<CapturedImage>> capturing = capture(false);
    const std::optional<CapturedImage> image = co_await capturing;
    if (!image) throw std::logic_error("no image");
    QCoro::Task<std::optional<QString>> saving = hooks_.saveImage(image->png, stem);
    const std::optional<QString> path = co_await saving;
    // A cancelled save dialog is silent.
    if (!path) co_return Outcome{false, std::nullopt};
    co_return Outcome{true, QStringLiteral("Saved to ") + *path};
  }
  throw std::invalid_argument("unknown share action");
}

namespace {
// Runs `work` on the thread pool; the future holds its answer.
template <class T, class F>
QFuture<T> offThread(F work) {
  // Shared because QPromise can only be moved, while the pool's std::function needs a copyable
  // callable.
  auto promise = std::make_shared<QPromise<T>>();
  QFuture<T> done = promise->future();
  promise->start();
  QThreadPool::globalInstance()->start([promise, work = std::move(work)] {
    try {
      promise->addResult(work());
    } catch (...) {
      // The exception travels in the future and is rethrown where the result is awaited, so an
      // encoder that throws ends in run's catch and not on the pool thread.
      promise->setException(std::current_exception());
    }
    // Reached after a result and after an exception alike. A waiting coroutine resumes only once
    // the future is finished.
    promise->finish();
  });
  return done;
}
}  // namespace

void ShareImage::encodeCard() {
  // Once per card, on the thread pool, from the moment the card is painted, so that Share, Copy
  // and Save find it ready; an action that comes sooner waits for this same encoding. Copy's
  // rows are made alongside (as much memory again as the card while the dialog is open): made
  // at the click, they kept the first Copy waiting for 100 ms and more.
  if (image_.isNull()) {
    png_ = {};
    rgba_ = {};
    return;
  }
  // Both jobs capture copies and not this, so a new card or the object's destruction does not
  // disturb them. Copying the QImage shares its pixels.
  png_ = offThread<std::optional<CapturedImage>>([image = image_, encode = hooks_.encode] { return encode(image); });
  rgba_ = offThread<QByteArray>([image = image_] { return straightRows(image); });
}

// The PNG and the rows are made side by side, so Copy waits about as long as the slower one, not
// for their sum. The futures are copied into the frame because encodeCard may replace the members
// during a wait.
QCoro::Task<std::optional<CapturedImage>> ShareImage::capture(bool withRgba) {
  if (image_.isNull() || !png_.isValid()) co_return std::nullopt;
  QFuture<std::optional<CapturedImage>> encoded = png_;
  std::optional<CapturedImage> out = co_await encoded;
  if (!out || !withRgba || !rgba_.isValid()) co_return out;
  QFuture<QByteArray> rows = rgba_;
  // Added to this call's own copy. The stored PNG result stays as encoded, and later actions can
  // await it again.
  out->rgba = co_await rows;
  co_return out;
}

}  // namespace vlm::app
