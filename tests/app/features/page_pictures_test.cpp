// Every page of the real shell drawn with fixed data, once by the precompiled QML the build
// ships and once by the same QML interpreted from its source (QML_DISABLE_DISK_CACHE=1): the two
// pictures must be the same, pixel for pixel. A fault of the compiled form alone (a figure that
// reads 0) shows as a difference. Each form draws in a run of this program of its own, so that
// nothing one form loaded is reused by the other.
#include <gtest/gtest.h>

#include <QDate>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QQuickItem>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "core/data_dir.h"
#include "desktop/desktop_meter.h"
#include "hosted_context.h"
#include "widgets/toast.h"

using namespace vlm;
using namespace vlm::app;
using vlm::testing::HostedContext;

namespace {

constexpr char kOutVariable[] = "VLM_PAGE_PICTURES_OUT";
constexpr int kPages = 5;
const QSize kSizes[] = {{1120, 760}, {420, 760}};

QString pictureName(int page, QSize size) {
  return QStringLiteral("page-%1-%2x%3.png").arg(page).arg(size.width()).arg(size.height());
}

void writeFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
  f.write(bytes);
}

// Today and the two days before with both kinds of traffic, and three speed tests.
void writeFixedData(const QString& folder) {
  QByteArray usage = "{";
  const QDate today = QDate::currentDate();
  for (int back = 2; back >= 0; --back) {
    const qint64 k = back + 1;
    usage += QStringLiteral("\"%1\":[%2,%3,%4,%5]%6")
                 .arg(today.addDays(-back).toString(QStringLiteral("yyyy-MM-dd")))
                 .arg(5'000'000'000 / k)
                 .arg(470'000'000 / k)
                 .arg(863'000'000 / k)
                 .arg(162'000'000 / k)
                 .arg(back ? QStringLiteral(",") : QString())
                 .toUtf8();
  }
  usage += "}";
  writeFile(QDir(folder).filePath(QStringLiteral("usage.json")), usage);
  writeFile(
      QDir(folder).filePath(QStringLiteral("speed_tests.json")),
      R"([{"ts":1780000000000,"download":100.0,"upload":20.0,"ping":10.0,"jitter":1.0,"net":"wifi","server":"LHR","ip":null,"data_used":1000,"id":1},)"
      R"({"ts":1780003600000,"download":200.0,"upload":40.0,"ping":20.0,"jitter":2.0,"net":"ethernet","server":null,"ip":"203.0.113.9","data_used":2000,"id":2},)"
      R"({"ts":1780007200000,"download":300.0,"upload":60.0,"ping":30.0,"jitter":3.0,"net":"mobile","server":"FRA","ip":null,"data_used":3000,"id":3}])");
}

// Between two runs of the same form, edges of shapes whose animations end at slightly
// different sub-pixel places differ by less than 16 levels; a different text or colour differs
// by far more.
constexpr int kSameColourLevels = 40;

// How many pixels differ by more than kSameColourLevels in a channel, or -1 when the sizes
// differ or a picture is missing.
int differingPixels(const QString& a, const QString& b) {
  const QImage x(a), y(b);
  if (x.isNull() || y.isNull() || x.size() != y.size()) return -1;
  const QImage p = x.convertToFormat(QImage::Format_ARGB32), q = y.convertToFormat(QImage::Format_ARGB32);
  int n = 0;
  for (int row = 0; row < p.height(); ++row) {
    const auto* l = reinterpret_cast<const QRgb*>(p.constScanLine(row));
    const auto* r = reinterpret_cast<const QRgb*>(q.constScanLine(row));
    for (int col = 0; col < p.width(); ++col) {
      const int most = std::max({std::abs(qRed(l[col]) - qRed(r[col])), std::abs(qGreen(l[col]) - qGreen(r[col])),
                                 std::abs(qBlue(l[col]) - qBlue(r[col])), std::abs(qAlpha(l[col]) - qAlpha(r[col]))});
      n += most > kSameColourLevels ? 1 : 0;
    }
  }
  return n;
}

}  // namespace

// The drawing run: only as the child of the test below, which names the folder.
TEST(PagePictures, DrawEveryPageIntoTheFolderNamed) {
  const QString out = qEnvironmentVariable(kOutVariable);
  if (out.isEmpty()) GTEST_SKIP() << "runs as the child of CompiledAndInterpretedQmlDrawTheSame";
  QDir(desktopDataDir()).removeRecursively();
  ASSERT_TRUE(QDir().mkpath(desktopDataDir()));
  writeFixedData(desktopDataDir());

  HostedContext context;
  context.settings.reducedMotion = true;  // no ambient motion: a still picture
  std::unique_ptr<AppRuntime> runtime = vlm::testing::startApp(context);
  ASSERT_TRUE(runtime->showRoot());
  context.quickWindow.show();
  QQuickItem* shell = runtime->root()->findChild<QQuickItem*>(QStringLiteral("home-shell"));
  ASSERT_NE(shell, nullptr);
  for (const QSize size : kSizes) {
    context.quickWindow.resize(size);
    for (int page = 0; page < kPages; ++page) {
      shell->setProperty("currentIndex", page);
      // Once settled, the live page draws its cards' faces in a layer of their own, which may
      // differ from drawing them in place by a step of rounding: the picture is of the settled page.
      if (auto* still = qobject_cast<QQuickItem*>(vlm::testing::findNamed(shell, QStringLiteral("live-still-layer")))) {
        EXPECT_TRUE(vlm::testing::spinUntil([&] { return page != 0 || still->isVisible(); }, 10000));
      }
      // Entrances, cross-fades and rolling figures end: the picture is taken once two taken
      // a while apart are the same.
      QImage picture, before;
      for (int look = 0; look < 40 && (picture.isNull() || picture != before); ++look) {
        vlm::testing::settleFor(look ? 250 : 1500);
        before = picture;
        picture = context.quickWindow.grabWindow();
      }
      ASSERT_FALSE(picture.isNull());
      EXPECT_EQ(picture, before) << pictureName(page, size).toStdString() << " never stood still";
      ASSERT_TRUE(picture.save(QDir(out).filePath(pictureName(page, size))));
    }
  }
  runtime.reset();  // and the meter of this run with it
  Toasts::instance().hide();
}

TEST(PagePictures, CompiledAndInterpretedQmlDrawTheSame) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const auto draw = [&](const QString& form, bool interpreted) {
    const QString out = folder.filePath(form);
    ASSERT_TRUE(QDir().mkpath(out));
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kOutVariable), out);
    if (interpreted)
      env.insert(QStringLiteral("QML_DISABLE_DISK_CACHE"), QStringLiteral("1"));
    else
      env.remove(QStringLiteral("QML_DISABLE_DISK_CACHE"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=PagePictures.DrawEveryPageIntoTheFolderNamed")});
    ASSERT_TRUE(child.waitForFinished(240'000)) << form.toStdString() << " did not finish";
    const QByteArray said = child.readAllStandardOutput();
    ASSERT_EQ(child.exitCode(), 0) << form.toStdString() << ":\n" << said.toStdString();
  };
  draw(QStringLiteral("compiled"), false);
  draw(QStringLiteral("interpreted"), true);
  for (const QSize size : kSizes) {
    for (int page = 0; page < kPages; ++page) {
      const QString name = pictureName(page, size);
      const int differing = differingPixels(folder.filePath(QStringLiteral("compiled/") + name),
                                            folder.filePath(QStringLiteral("interpreted/") + name));
      EXPECT_EQ(differing, 0) << name.toStdString() << ": the compiled page differs from the interpreted one";
    }
  }
}
