// The signed download against the local product site: every tampered or broken download is
// refused with the user's text and leaves no ".part" behind; the genuine one is renamed into
// place and started with the silent switches; old installers are swept at start. What is
// planted at the part path (a link, a FIFO) is replaced, never opened, and what is put there
// after the last byte never takes the installer's name; quitting mid-download leaves no part
// file; a version that is not plain names no file; a peer below the floor rate fails as
// stalled, on the card too.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

#include "coro_test.h"
#include "core/app_log.h"
#include "core/preferences_store.h"
#include "features/update/update_checker.h"
#include "features/update/windows_updater.h"
#include "meter_rig.h"
#include "qt_printers.h"
#include "temp_data_dir.h"
#include "update_site.h"

using namespace vlm::app;
using namespace std::chrono_literals;
using vlm::test::run;
using vlm::test::SigningKey;
using vlm::test::UpdateSite;

namespace {

// Runs real downloads from a local web server and checks the text the user gets, the files left on
// disk and the program handed to the starter. A Release signs random installer bytes with its own
// key and puts them on the site; a test then bends one thing about it, builds a WindowsUpdater
// from its folder and options, and drives the download coroutine with run() under a time limit.
// RecordingStarter notes what would be started, so a verified installer is never executed. Tests
// that need the server open with the macro that names it. The last tests go through
// windowsInstaller and UpdateChecker, which put the same download behind the app's own update
// routine.
struct RecordingStarter : InstallerStarter {
  QStringList programs;
  // Grows in step with programs: entry n of both lists belongs to the same call.
  QList<QStringList> arguments;
  // What start() hands back. Empty means the program was started; text is the system's reason why
  // it wasn't.
  std::optional<QString> error;
  std::optional<QString> start(const QString& program, const QStringList& args) override {
    // Recorded before the error is returned, so a start that fails still counts as a call.
    programs << program;
    arguments << args;
    return error;
  }
};

// The body is random, so two files of the same size differ in their digest. The first two bytes
// are the mark of a Windows program unless the caller passes another, of which exactly two
// characters are read.
QByteArray installerBytes(int size, const char* magic = "MZ") {
  QByteArray b(size, Qt::Uninitialized);
  // Fills whole 32-bit words, and the loop below writes the rest, so no byte stays uninitialised.
  // For a size of 10 that is two words for bytes 0 to 7, then the loop sets 8 and 9.
  QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(b.data()), size / 4);
  for (int i = (size / 4) * 4; i < size; ++i) b[i] = char(i);
  b.replace(0, 2, QByteArray(magic, 2));
  // nginx's include filter (the chunked location) drops a trailing '<' that could start a
  // command; a fixed last byte keeps the body whole.
  b[size - 1] = 'E';
  return b;
}

// Lower case hex, the form the signed message is built with in these tests.
QString hex(const QByteArray& bytes) {
  return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// False when the file can't be opened or takes fewer bytes than given, so a test can assert that
// its setup worked.
bool writeFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Hidden files are listed too, so a leftover can't escape under a dot name. Folders aren't listed,
// and sorting by name lets callers compare with a fixed list.
QStringList filesIn(const QString& dir) { return QDir(dir).entryList(QDir::Files | QDir::Hidden, QDir::Name); }

// One installer on the local site, signed by a key made for this run.
struct Release {
  SigningKey key;
  UpdateSite site;
  // Removed with the Release, so whatever a test leaves in it goes too.
  QTemporaryDir data;
  QByteArray bytes;
  // Starts out as a release that passes each check; tests change it before they download.
  ReleaseInfo info;

  Release(const vlm::test::SpeedTestServer& server, const QString& name, int size = 300'000)
      : site(server, name), bytes(installerBytes(size)) {
    site.put(QStringLiteral("setup.exe"), bytes);
    info.version = QStringLiteral("2.0.0");
    info.url = QStringLiteral("https://site.example/r");
    info.build = 60;
    // The signature stays empty here and is filled in by the next statement.
    info.package = UpdatePackage{site.url(QStringLiteral("setup.exe")), bytes.size(), hex(bytes), {}};
    // The signature covers build, digest, size and version, but not the address. A test may
    // therefore point the package at another location and keep the signature, while a change to
    // one of the four needs a new signature or ends in a refusal.
    info.package->signature = key.sign(updateSignedMessage(60, hex(bytes), bytes.size(), QStringLiteral("2.0.0")));
  }
  // Only the path is built here; a test that plants something in the folder first creates it
  // itself.
  QString updatesDir() const { return data.path() + QStringLiteral("/updates"); }
  // The site serves the installer with one byte changed; the package still names the original.
  void serveFlippedByte() {
    // Works on a copy, so bytes, the digest and the signature still describe the untouched
    // installer.
    QByteArray bad = bytes;
    // Flipping the lowest bit keeps the length: of 300,000 bytes, number 150,000 changes. The size
    // check passes and the digest has to catch it.
    bad[bad.size() / 2] = char(bad[bad.size() / 2] ^ 1);
    site.put(QStringLiteral("setup.exe"), bad);
  }
  DownloadOptions options() const {
    DownloadOptions o;
    o.publicKey = key.publicKey();
    // Makes the fixture's own certificate acceptable to the download, which otherwise has no
    // reason to accept it.
    o.extraCaPem = site.server.caPem;
    // Short limits, so that the rows with a silent server end after about a second and a half.
    o.responseTimeout = 1500ms;
    o.chunkTimeout = 1500ms;
    return o;
  }
  // The download's failure text, or empty when it passed.
  QString failureOf(WindowsUpdater& updater, QString* path = nullptr) {
    try {
      // The empty braces are a progress callback that isn't there, which the download has to cope
      // with.
      const QString p = run(updater.download(info, {}), 30s);
      // Written on success alone, so the caller's path stays empty after a refusal.
      if (path) *path = p;
      return {};
    } catch (const UpdateFailure& e) {
      // Other kinds of exception aren't caught and end the test, so an unexpected error can't pass
      // for a refusal.
      return e.message();
    }
  }
};

}  // namespace

TEST(SignedDownload, TamperedAndBrokenDownloadsAreRefusedWithNoPartFileLeft) {
  VLM_REQUIRE_SPEEDTEST_SERVER(server);
  // Its signatures are well formed but don't belong to the public key that options() passes on.
  SigningKey otherKey;
  using Setup = std::function<void(Release&)>;
  // Makes a setup step that moves the package to a server location with its own behaviour. The
  // result can also be called at once inside another step, as at("upd-chunked")(r).
  auto at = [](const char* location) {
    return [location](Release& r) {
      r.info.package->url = r.site.url(QStringLiteral("setup.exe"), QString::fromLatin1(location));
    };
  };
  // Signs the real bytes with the right key but for another build or version. The release still
  // says 60 and 2.0.0, so the rebuilt message differs from the signed one.
  auto signOver = [](qint64 build, const char* version) {
    return [build, version](Release& r) {
      r.info.package->signature =
          r.key.sign(updateSignedMessage(build, hex(r.bytes), r.bytes.size(), QString::fromLatin1(version)));
    };
  };
  const struct {
    const char* name;
    Setup setup;
    const char* message;
    // False where the site's log must stay empty: the release was refused before anything was
    // sent, or nobody listens at its address.
    bool requestSent;
  } cases[] = {
      {"announced length differs from the size", [](Release& r) { r.info.package->size += 1; },
       "The download size doesn\u2019t match", true},
      {"body longer than announced (no length)",
       [&](Release& r) {
         // This location announces no length, so the bytes have to be counted: the package says
         // 299,999 and the 300,000th byte is one too many. The row above has an announced length
         // and fails on that instead.
         at("upd-chunked")(r);
         r.info.package->size -= 1;
       },
       "The download is larger than announced", true},
      {"body cut short (no length)",
       [&](Release& r) {
         // The reverse case: the package says 300,001 and the body ends one byte earlier.
         at("upd-chunked")(r);
         r.info.package->size += 1;
       },
       "The download was cut short", true},
      {"connection cut mid-body", at("upd-cut"), "The connection was lost during the download", true},
      {"one flipped byte", [](Release& r) { r.serveFlippedByte(); }, "The download is damaged", true},
      {"signature over another version", signOver(60, "2.0.1"), "The download isn\u2019t signed by Corvane", true},
      {"signature over another build", signOver(61, "2.0.0"), "The download isn\u2019t signed by Corvane", true},
      {"signature by another key",
       [&](Release& r) {
         // Message and length are right here, so nothing but the key can make the check fail.
         r.info.package->signature =
             otherKey.sign(updateSignedMessage(60, hex(r.bytes), r.bytes.size(), r.info.version));
       },
       "The download isn\u2019t signed by Corvane", true},
      {"signature not Base64", [](Release& r) { r.info.package->signature = QStringLiteral("%%not*base64%%"); },
       "The download isn\u2019t signed by Corvane", true},
      {"signature of the wrong length", [](Release& r) { r.info.package->signature = QStringLiteral("c2ln"); },
       "The download isn\u2019t signed by Corvane", true},
      {"http on a network host",
       [](Release& r) {
         // Plain http is refused for a host that isn't the machine itself, and the address is
         // never contacted.
         r.info.package->url = QStringLiteral("http://192.168.1.10/upd/%1/setup.exe").arg(r.site.name);
       },
       "The download address isn\u2019t secure", false},
      {"ftp",
       [](Release& r) { r.info.package->url = QStringLiteral("ftp://127.0.0.1/upd/%1/setup.exe").arg(r.site.name); },
       "The download address isn\u2019t secure", false},
      {"no address", [](Release& r) { r.info.package->url = QStringLiteral("setup.exe"); },
       "The download address isn\u2019t secure", false},
      {"size 0", [](Release& r) { r.info.package->size = 0; }, "The download size is wrong", false},
      {"size above 1 GiB", [](Release& r) { r.info.package->size = 1'073'741'825LL; }, "The download size is wrong",
       false},
      {"no build number", [](Release& r) { r.info.build.reset(); }, "This release has no Windows installer", false},
      {"no package", [](Release& r) { r.info.package.reset(); }, "This release has no Windows installer", false},
      {"not a Windows program",
       [](Release& r) {
         r.bytes = installerBytes(300'000, "PK");
         r.site.put(QStringLiteral("setup.exe"), r.bytes);
         // Digest and signature are made anew for the changed bytes, and the size is the same, so
         // each earlier check passes and the first two bytes are what is refused.
         r.info.package->sha256 = hex(r.bytes);
         r.info.package->signature = r.key.sign(updateSignedMessage(60, hex(r.bytes), r.bytes.size(), r.info.version));
       },
       "The download isn\u2019t a Windows program", true},
      {"status 404", at("upd-e404"), "The website responded 404", true},
      {"status 500", at("upd-e500"), "The website responded 500", true},
      {"no response", at("upd-stall"), "The connection stalled", true},
      {"redirect to http", at("upd-redirect-http"), "The connection was lost during the download", true},
      {"redirect loop", at("upd-redirect-loop"), "The connection was lost during the download", true},
      {"silence mid-body",
       [&](Release& r) {
         at("upd-stallbody")(r);
         r.info.package->size = 5000;
       },
       "The connection stalled", true},
      {"nobody listening",
       [](Release& r) {
         // Port 1 has no listener, so the connection itself fails and no server gets to answer.
         r.info.package->url = QStringLiteral("https://127.0.0.1:1/upd/%1/setup.exe").arg(r.site.name);
       },
       "Couldn\u2019t reach the website", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Built anew for each row, so one row's change can't reach the next.
    Release r(server, QStringLiteral("tamper"));
    // Runs before the updater exists and before the download reads the release.
    c.setup(r);
    auto starter = std::make_shared<RecordingStarter>();
    WindowsUpdater updater(r.updatesDir(), r.options(), starter);
    // The exact text also shows which check came first. With the size raised by one the signature
    // no longer matches either, yet the length is what gets reported.
    EXPECT_EQ(r.failureOf(updater), QString::fromUtf8(c.message));
    EXPECT_EQ(filesIn(r.updatesDir()), QStringList()) << "no .part and no installer left";
    // A refused download must not reach the starter.
    EXPECT_TRUE(starter->programs.isEmpty());
    if (c.requestSent) continue;
    EXPECT_TRUE(r.site.loggedRequests(0).isEmpty()) << "no request sent";
  }
}

TEST(SignedDownload, TheGenuineInstallerReplacesAnOldOneAndStartsSilently) {
  VLM_REQUIRE_SPEEDTEST_SERVER(server);
  // Plain http is accepted when the host is this machine, the counterpart of the network host
  // refused above.
  for (const bool loopbackHttp : {false, true}) {
    SCOPED_TRACE(loopbackHttp ? "http to localhost" : "https");
    Release r(server, QStringLiteral("genuine"));
    if (loopbackHttp) {
      // The fixture's plain upstream serves the same files one port up.
      r.info.package->url =
          QStringLiteral("http://localhost:%1/upd/%2/setup.exe").arg(server.port + 1).arg(r.site.name);
    }
    r.info.package->sha256 = r.info.package->sha256.toUpper();  // compared in lower case
    QDir().mkpath(r.updatesDir());
    // The name is made of version 2.0.0 and build 60. Putting a file there first shows that the
    // final rename replaces it.
    const QString target = r.updatesDir() + QStringLiteral("/Velmora-2.0.0-60-setup.exe");
    {
      // The block closes the file, so its content is on disk before the download begins.
      QFile old(target);
      ASSERT_TRUE(old.open(QIODevice::WriteOnly));
      old.write("an old installer of the same name");
    }
    auto starter = std::make_shared<RecordingStarter>();
    WindowsUpdater updater(r.updatesDir(), r.options(), starter);
    QString path;
    ASSERT_EQ(r.failureOf(updater, &path), QString());
    EXPECT_EQ(path, target);
    // One file and no other: the part file was renamed, not copied.
    EXPECT_EQ(filesIn(r.updatesDir()), QStringList{QStringLiteral("Velmora-2.0.0-60-setup.exe")});
    QFile got(target);
    ASSERT_TRUE(got.open(QIODevice::ReadOnly));
    // Compared inside EXPECT_TRUE so that a mismatch doesn't print 300,000 bytes.
    EXPECT_TRUE(got.readAll() == r.bytes) << "the new installer, whole";
    const auto log = r.site.loggedRequests(1);
    ASSERT_EQ(log.size(), 1);

    // Downloading and starting are separate steps; download() alone starts nothing.
    updater.runSetup(path);
    ASSERT_EQ(starter->programs, QStringList{target});
    // value(0) gives an empty list if nothing was recorded, where an index would run past the end.
    // The setup log goes next to the installer in the updates folder.
    EXPECT_EQ(starter->arguments.value(0),
              (QStringList{"/VERYSILENT", "/SUPPRESSMSGBOXES", "/NORESTART", "/SP-",
                           "/LOG=" + QDir::toNativeSeparators(r.updatesDir() + "/setup.log")}));
  }
}

TEST(SignedDownload, ChunkedRedirectedAndDrippedBodiesPassOnCountAndDigest) {
  VLM_REQUIRE_SPEEDTEST_SERVER(server);
  // A body without a length, one behind a redirect and one that arrives slowly must all end in the
  // same verified file.
  for (const char* location : {"upd-chunked", "upd-redirect", "upd-drip"}) {
    SCOPED_TRACE(location);
    Release r(server, QString::fromLatin1(location), 600'000);
    r.info.package->url = r.site.url(QStringLiteral("setup.exe"), QString::fromLatin1(location));
    WindowsUpdater updater(r.updatesDir(), r.options(), std::make_shared<RecordingStarter>());
    QList<double> reports;
    try {
      run(updater.download(r.info, [&reports](double f) { reports << f; }), 30s);
    } catch (const UpdateFailure& e) {
      // Notes the refusal and goes on, so the checks below still show what is on disk.
      ADD_FAILURE() << "refused: " << e.message().toStdString();
    }
    EXPECT_EQ(filesIn(r.updatesDir()), QStringList{QStringLiteral("Velmora-2.0.0-60-setup.exe")});
    ASSERT_FALSE(reports.isEmpty());
    // The last report is exactly 1.0; other tests here use that value as the sign that the last
    // byte has arrived.
    EXPECT_EQ(reports.back(), 1.0);
  }
}

TEST(SignedDownload, ALinkAtThePartPathIsReplacedAndItsTargetNeverWritten) {
  VLM_REQUIRE_SPEEDTEST_SERVER(server);
  for (const bool damaged : {true, false}) {
    SCOPED_TRACE(damaged ? "a damaged download" : "a genuine download");
    Release r(server, QStringLiteral("part-link"));
    if (damaged) r.serveFlippedByte();
    // Someone who can write to the updates folder plants a link where the download goes.
    const QString victim = r.data.path() + QStringLiteral("/victim.exe");
    // Lies outside the updates folder, so a write through the link would change a file the updater
    // has no business with.
    ASSERT_TRUE(writeFile(victim, "the link's target"));
    QDir().mkpath(r.updatesDir());
    const QString target = r.updatesDir() + QStringLiteral("/Velmora-2.0.0-60-setup.exe");
    // The link's target comes first and the link's own path second.
    ASSERT_TRUE(QFile::link(victim, target + QStringLiteral(".part")));
    auto starter = std::make_shared<RecordingStarter>();
    WindowsUpdater updater(r.updatesDir(), r.options(), starter);
    QString path;
    // Even the genuine download must succeed: the link is replaced, not taken as a reason to
    // refuse.
    EXPECT_EQ(r.failureOf(updater, &path), damaged ? QStringLiteral("The download is damaged") : QString());

    QFile kept(victim);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("the link's target")) << "the link was written through";
    if (damaged) {
      EXPECT_EQ(filesIn(r.updatesDir()), QStringList()) << "neither the link nor a part file is left";
      // Asks about the link itself, which would be noticed even if its target were gone.
      EXPECT_FALSE(QFileInfo(target + QStringLiteral(".part")).isSymLink());
      continue;
    }
    ASSERT_EQ(path, target);
    const QFileInfo installer(target);
    // Renaming the part path without replacing the link would have moved the link to the
    // installer's name, with the victim behind it.
    EXPECT_FALSE(installer.isSymLink()) << "the installer is the link renamed";
    EXPECT_TRUE(installer.isFile());
    QFile got(target);
    ASSERT_TRUE(got.open(QIODevice::ReadOnly));
    EXPECT_TRUE(got.readAll() == r.bytes) << "the verified bytes, in a file of their own";
  }
}

TEST(SignedDownload, WhatTakesThePartPathAfterTheLastByteNeverGetsTheInstallersName) {
  VLM_REQUIRE_SPEEDTEST_SERVER(server);
  // Between the last byte and the rename, someone who can write to the updates folder puts
  // their own program at the part path: a link to it, or a file moved over the part file.
  for (const bool link : {true, false}) {
    SCOPED_TRACE(link ? "a link" : "a file");
    Release r(server, QStringLiteral("part-swap"));
    const QString planted = r.data.path() + QStringLiteral("/planted.exe");
    ASSERT_TRUE(writeFile(planted, "MZ planted program"));
    const QString target = r.updatesDir() + QStringLiteral("/Velmora-2.0.0-60-setup.exe");
    const QString part = target + QStringLiteral(".part");
    WindowsUpdater updater(r.updatesDir(), r.options(), std::make_shared<RecordingStarter>());
    bool swapped = false;
    UpdateProgress progress = [&](double f) {
      // The report of 1.0 comes after the last byte and before the rename, which is the moment
      // this test needs. The flag keeps the swap to one time.
      if (f < 1.0 || swapped) return;
      if (link) {
        swapped = QFile::remove(part) && QFile::link(planted, part);
      } else {
        // Copied beside the part file first and then moved over it in one step. QFile::rename
        // refuses to overwrite an existing file, hence std::rename, which replaces it on POSIX
        // systems.
        swapped = QFile::copy(planted, part + QStringLiteral(".x")) &&
                  std::rename(QFile::encodeName(part + QStringLiteral(".x")).constData(),
                              QFile::encodeName(part).constData()) == 0;
      }
    };
    QString failure;
    try {
      run(updater.download(r.info, progress), 30s);
    } catch (const UpdateFailure& e) {
      failure = e.message();
    }
    // If the swap never took place, the checks below would prove nothing.
    ASSERT_TRUE(swapped);
    // Just the start of the text is compared; the reason in the brackets is left open.
    EXPECT_TRUE(failure.startsWith(QStringLiteral("Couldn\u2019t install it ("))) << failure.toStdString();
    EXPECT_EQ(filesIn(r.updatesDir()), QStringList()) << "the planted entry took the installer's name";
    QFile kept(planted);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    // Cleaning up removes the entry at the part path and leaves the program it was made from
    // alone.
    EXPECT_EQ(kept.readAll(), QByteArray("MZ planted program"));
  }
}

TEST(SignedDownload, QuittingMidDownloadRemovesThePartFile) {
  VLM_REQUIRE_SPEEDTEST_SERVER(server);
  // A slow location, so that the app quits while bytes still arrive.
  Release r(server, QStringLiteral("part-quit"), 600'000);
  r.info.package->url = r.site.url(QStringLiteral("setup.exe"), QStringLiteral("upd-drip"));
  const QString part = r.updatesDir() + QStringLiteral("/Velmora-2.0.0-60-setup.exe.part");
  WindowsUpdater updater(r.updatesDir(), r.options(), std::make_shared<RecordingStarter>());
  bool partSeen = false;
  UpdateProgress progress = [&](double f) {
    if (f >= 1.0 || partSeen) return;
    // The size of a file that doesn't exist is 0, so this waits until bytes are really on disk and
    // not just until the first report.
    partSeen = QFileInfo(part).size() > 0;
    if (partSeen) QCoreApplication::quit();
  };
  // The task is kept and not awaited. It runs up to its first wait at once and then goes on inside
  // the event loop below, which the progress callback ends.
  QCoro::Task<QString> downloading = updater.download(r.info, progress);
  QTimer bound;  // a bound, not a wait; gone with the test, so it never ends a later loop
  bound.setSingleShot(true);
  QObject::connect(&bound, &QTimer::timeout, QCoreApplication::instance(), &QCoreApplication::quit);
  bound.start(30s);
  QCoreApplication::exec();
  // False when the 30 second bound ended the loop instead of the callback.
  ASSERT_TRUE(partSeen) << "the download never got under way";
  // Checked before the coroutine gets to run again, so the removal has to come from quitting
  // itself and not from the download's own failure path.
  EXPECT_FALSE(QFileInfo::exists(part)) << "the part file outlived the app";

  // Were the loop ever to run on, the download fails on the closed file and names nothing.
  QString failure;
  try {
    // A task can't be copied, so it is moved into run(), which drives the rest of it.
    run(std::move(downloading), 30s);
  } catch (const UpdateFailure& e) {
    failure = e.message();
  }
  EXPECT_TRUE(failure.startsWith(QStringLiteral("Couldn\u2019t install it ("))) << failure.toStdString();
  EXPECT_EQ(filesIn(r.updatesDir()), QStringList());
}

TEST(SignedDownload, AFifoAtThePartPathIsReplacedAndAFolderThereRefused) {
  VLM_REQUIRE_SPEEDTEST_SERVER(server);
  for (const bool fifo : {true, false}) {
    SCOPED_TRACE(fifo ? "a FIFO" : "a folder");
    Release r(server, QStringLiteral("part-special"));
    QDir().mkpath(r.updatesDir());
    const QString part = r.updatesDir() + QStringLiteral("/Velmora-2.0.0-60-setup.exe.part");
    // Opened for writing, a FIFO without a reader would stop the app for good.
    if (fifo) {
      // Fails the test at once if the FIFO can't be made, since the download would then meet an
      // empty folder.
      ASSERT_EQ(::mkfifo(QFile::encodeName(part).constData(), 0600), 0);
    } else {
      // The inner folder makes the outer one non-empty, so a plain removal of the directory can't
      // clear the path.
      ASSERT_TRUE(QDir().mkpath(part + QStringLiteral("/inner")));
    }
    WindowsUpdater updater(r.updatesDir(), r.options(), std::make_shared<RecordingStarter>());
    const QString failure = r.failureOf(updater);
    if (fifo) {
      EXPECT_EQ(failure, QString());
      // The FIFO wouldn't be listed as a file, so the name here shows that a regular file took the
      // path.
      EXPECT_EQ(filesIn(r.updatesDir()), QStringList{QStringLiteral("Velmora-2.0.0-60-setup.exe")});
    } else {
      EXPECT_EQ(failure, QStringLiteral("Can\u2019t write to ") + QDir::toNativeSeparators(r.updatesDir()));
      EXPECT_TRUE(QFileInfo::exists(part + QStringLiteral("/inner"))) << "the folder is left as it was";
      // The part path is tried before the network, so a folder that can't be written to costs no
      // download.
      EXPECT_TRUE(r.site.loggedRequests(0).isEmpty()) << "no request sent";
    }
  }
}

TEST(SignedDownload, AVersionThatIsNotPlainNamesNoFileAndSendsNothing) {
  VLM_REQUIRE_SPEEDTEST_SERVER(server);
  // The version is set directly on the release, past the check that reading a manifest makes, so
  // the updater has to refuse it by itself. Even " 2.0.0" with its leading blank is refused and
  // not trimmed.
  for (const char* version : {"0.2.0/../../escape", "0.2.0\\..\\..\\escape", "2.0.0<b>", " 2.0.0", ""}) {
    SCOPED_TRACE(version);
    Release r(server, QStringLiteral("bad-version"));
    r.info.version = QString::fromUtf8(version);
    // Signed over the odd version, so the signature can't be the reason for the refusal.
    r.info.package->signature = r.key.sign(updateSignedMessage(60, hex(r.bytes), r.bytes.size(), r.info.version));
    // A folder of the name's first part lets the path climb out on this system as it does on
    // Windows, where ".." is resolved in the text of the path; a file sits where it lands.
    QDir().mkpath(r.updatesDir() + QStringLiteral("/Velmora-0.2.0"));
    // For the first version the name begins with Velmora-0.2.0; one ".." leads from there back to
    // updates, the next to the data folder, and the rest is escape-60-setup.exe.part, this file.
    const QString escaped = r.data.path() + QStringLiteral("/escape-60-setup.exe.part");
    ASSERT_TRUE(writeFile(escaped, "outside the updates folder"));
    auto starter = std::make_shared<RecordingStarter>();
    WindowsUpdater updater(r.updatesDir(), r.options(), starter);
    EXPECT_EQ(r.failureOf(updater),
              QStringLiteral("Couldn\u2019t install it (the release\u2019s version is not a plain version)"));
    QFile f(escaped);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << "the file outside was removed";
    EXPECT_EQ(f.readAll(), QByteArray("outside the updates folder"));
    // The folder made above isn't counted, because filesIn() lists files alone.
    EXPECT_EQ(filesIn(r.updatesDir()), QStringList());
    EXPECT_TRUE(r.site.loggedRequests(0).isEmpty()) << "no request sent";
    // The name is empty as well, so a caller can't build a path from such a release.
    EXPECT_FALSE(WindowsUpdater::installerName(r.info));
  }
  ReleaseInfo plain{QStringLiteral("2.0.0"), QStringLiteral("https://r/"), 60, std::nullopt};
  EXPECT_EQ(WindowsUpdater::installerName(plain), QStringLiteral("Velmora-2.0.0-60-setup.exe"));
}

TEST(SignedDownload, ATransferBelowTheFloorRateFailsAsStalled) {
  VLM_REQUIRE_SPEEDTEST_SERVER(server);
  Release r(server, QStringLiteral("floor"));
  // A byte a second: every gap is shorter than the per-chunk limit.
  r.info.package->url = r.site.url(QStringLiteral("setup.exe"), QStringLiteral("upd-drip1"));
  DownloadOptions o = r.options();
  // Longer than any gap of the drip: only the floor can end it.
  o.chunkTimeout = 10s;
  // The time a transfer may stay below the floor rate. At a byte a second the 300,000 bytes would
  // take more than three days, though no single gap is long enough to count as silence.
  o.lowSpeedTime = 2s;
  WindowsUpdater updater(r.updatesDir(), o, std::make_shared<RecordingStarter>());
  QElapsedTimer clock;
  clock.start();
  QString failure;
  try {
    run(updater.download(r.info, {}), 20s);
  } catch (const UpdateFailure& e) {
    failure = e.message();
  } catch (const std::exception& e) {
    // Other errors become text too, so the comparison below shows what happened instead of the
    // test just breaking off.
    failure = QString::fromUtf8(e.what());
  }
  EXPECT_EQ(failure, QStringLiteral("The connection stalled"));
  // Ten seconds is also the limit per chunk, so ending earlier shows that the floor's two seconds
  // were what counted.
  EXPECT_LT(clock.elapsed(), 10000) << "the floor's time decides, not the size";
  EXPECT_EQ(filesIn(r.updatesDir()), QStringList());
}

TEST(SignedDownload, AStarterThatFailsGivesTheStartErrorAndKeepsTheInstaller) {
  auto starter = std::make_shared<RecordingStarter>();
  starter->error = QStringLiteral("No such file or directory");
  QTemporaryDir dir;
  // The options stay at their defaults because nothing is downloaded here.
  WindowsUpdater updater(dir.path(), {}, starter);
  try {
    // The file doesn't exist, which RecordingStarter doesn't look at; the failure comes from the
    // error set above.
    updater.runSetup(dir.path() + QStringLiteral("/x-setup.exe"));
    FAIL() << "no failure";
  } catch (const UpdateFailure& e) {
    EXPECT_EQ(e.message(), "Couldn\u2019t start the installer (No such file or directory)");
  }
  // The real starter reports a program that is not there.
  DetachedProcessStarter real;
  // An error text has to come back, so a program that can't be started isn't taken for one that
  // was.
  EXPECT_TRUE(real.start(dir.path() + QStringLiteral("/missing-setup.exe"), {}).has_value());
}

TEST(SignedDownload, ProgressIsReportedOncePerWholePercent) {
  VLM_REQUIRE_SPEEDTEST_SERVER(server);
  SigningKey key;
  QFile file(server.dir + QStringLiteral("/www/down/50000000"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  QCryptographicHash sha(QCryptographicHash::Sha256);
  // Hashes straight from the open file, so the 50 million bytes needn't be held in memory at once.
  ASSERT_TRUE(sha.addData(&file));
  const QString digest = QString::fromLatin1(sha.result().toHex());
  ReleaseInfo info{QStringLiteral("2.0.0"), QStringLiteral("https://r/"), 60,
                   UpdatePackage{server.url(QStringLiteral("/__down?bytes=50000000")).toString(), 50'000'000, digest,
                                 key.sign(updateSignedMessage(60, digest, 50'000'000, QStringLiteral("2.0.0")))}};
  QList<double> reports;
  UpdateProgress progress = [&reports](double f) { reports << f; };
  QTemporaryDir dir;
  const QString part = dir.path() + QStringLiteral("/x.part");
  DownloadOptions o;
  o.publicKey = key.publicKey();
  o.extraCaPem = server.caPem;
  // Rebuilds the text to verify from the build and digest it is given. Size and version are fixed
  // here and must equal those signed above, or the signature won't match.
  SignedMessageBuilder message = [](qint64 build, const QString& hex) {
    return updateSignedMessage(build, hex, 50'000'000, QStringLiteral("2.0.0"));
  };
  // Calls the layer below WindowsUpdater, which verifies the part file but doesn't rename it, so
  // the last check of the test still finds the file under its part name.
  const VerifiedDownload verified = run(downloadSignedUpdate(progress, info, message, part, o), 60s);
  ASSERT_FALSE(reports.isEmpty());
  // Whole percents run from 0 to 100, which makes 101 values at most, however many chunks arrive.
  EXPECT_LE(reports.size(), 101);
  EXPECT_EQ(reports.back(), 1.0);
  QList<int> percents;
  for (double f : reports) percents << int(f * 100);
  // Strictly rising, so no percent is reported twice and progress never falls back.
  for (int i = 1; i < percents.size(); ++i) EXPECT_GT(percents[i], percents[i - 1]) << "one report per percent";
  EXPECT_EQ(QFileInfo(part).size(), 50'000'000);
}

TEST(SignatureRules, MessageLayoutAndVerification) {
  // The signer has to produce the same text byte for byte, so the order of the lines and the final
  // newline belong to the format. Changing either would invalidate existing signatures.
  EXPECT_EQ(updateSignedMessage(57, QStringLiteral("ab"), 1234, QStringLiteral("1.4.2")),
            "velmora-windows-update\nversion=1.4.2\nbuild=57\narch=x64\nsize=1234\nsha256=ab\n");
  SigningKey key;
  const QString m = updateSignedMessage(1, QStringLiteral("00"), 2, QStringLiteral("3"));
  EXPECT_TRUE(verifyUpdateSignature(m, key.sign(m), key.publicKey()));
  // One more character is enough for the same signature to fail.
  EXPECT_FALSE(verifyUpdateSignature(m + QLatin1Char('x'), key.sign(m), key.publicKey()));
  EXPECT_FALSE(verifyUpdateSignature(m, key.sign(m), QString())) << "no key built in";
  // A key that can't be decoded gives false like an empty one, so callers needn't expect an
  // exception.
  EXPECT_FALSE(verifyUpdateSignature(m, key.sign(m), QStringLiteral("not base64!")));
  for (const char* host : {"127.0.0.1", "localhost", "::1"}) EXPECT_TRUE(isLoopbackHost(QString::fromLatin1(host)));
  for (const char* host : {"127.0.0.2", "192.168.1.10", "localhost.example", ""}) {
    EXPECT_FALSE(isLoopbackHost(QString::fromLatin1(host))) << host;
  }
}

TEST(SelfInstallerSetup, OnlyAnInstalledCopyUpdatesItselfAndItSweepsOldDownloads) {
  QTemporaryDir program;
  QTemporaryDir data;
  const QString updates = data.path() + QStringLiteral("/updates");
  QDir().mkpath(updates + QStringLiteral("/sub"));
  // An installer and a part file to be swept, two files that must stay, and an installer in a
  // subfolder that the sweep must not reach.
  for (const char* name : {"Velmora-1.0.0-1-setup.exe", "Velmora-2.0.0-2-setup.exe.part", "setup.log", "notes.txt",
                           "sub/Velmora-0.9.0-1-setup.exe"}) {
    QFile f(updates + QLatin1Char('/') + QString::fromLatin1(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  WindowsInstallerOptions o;
  o.programDir = program.path();
  o.dataDir = data.path();
  // Counted before the call, so the check after it can show that no line was added to the log.
  const int linesBefore = AppLog::instance().lines().size();
  EXPECT_FALSE(windowsInstaller(o)) << "no marker: the download page";
  EXPECT_EQ(AppLog::instance().lines().size(), linesBefore) << "silently";
  // Four of the five files lie in this folder; the fifth is in the subfolder and isn't counted.
  EXPECT_EQ(QDir(updates).entryList(QDir::Files).size(), 4) << "nothing swept without the marker";

  // The file is left empty: its presence next to the program is what marks an installed copy.
  QFile marker(program.path() + QStringLiteral("/velmora-setup.ini"));
  ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
  marker.close();
  // Making the installer is also what sweeps the old downloads, so no update has to run first.
  EXPECT_TRUE(windowsInstaller(o));
  EXPECT_EQ(QDir(updates).entryList(QDir::Files, QDir::Name), (QStringList{"notes.txt", "setup.log"}));
  EXPECT_TRUE(QFile::exists(updates + QStringLiteral("/sub/Velmora-0.9.0-1-setup.exe"))) << "subfolders untouched";
  // The one file left is the marker, so whatever was created to test for write access has been
  // removed again.
  EXPECT_TRUE(QDir(program.path()).entryList(QDir::Files | QDir::Hidden).size() == 1) << "the write test is gone";

  EXPECT_FALSE(canWriteTo(program.path() + QStringLiteral("/missing")));
}

TEST(SelfInstallerSetup, TheInstallRoutineDownloadsStartsAndQuits) {
  VLM_REQUIRE_SPEEDTEST_SERVER(server);
  Release r(server, QStringLiteral("routine"));
  QTemporaryDir program;
  QFile marker(program.path() + QStringLiteral("/velmora-setup.ini"));
  ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
  marker.close();
  auto starter = std::make_shared<RecordingStarter>();
  int quits = 0;
  WindowsInstallerOptions o;
  o.programDir = program.path();
  // The Release's own data folder, so the updates folder the installer uses is the one
  // updatesDir() names.
  o.dataDir = r.data.path();
  o.download = r.options();
  o.starter = starter;
  // Takes the place of the real quit and counts the calls. It refers to the local counter, which
  // has to outlive the installer.
  o.quit = [&quits]() -> QCoro::Task<> {
    ++quits;
    co_return;
  };
  auto installer = windowsInstaller(o);
  ASSERT_TRUE(installer);
  QList<double> reports;
  run(installer->install(r.info, [&reports](double f) { reports << f; }), 30s);
  EXPECT_EQ(quits, 1);
  ASSERT_EQ(starter->programs.size(), 1);
  // The four silent switches and the log path.
  EXPECT_EQ(starter->arguments[0].size(), 5);
  EXPECT_FALSE(reports.isEmpty());

  // A failing start keeps the app running: no quit.
  starter->error = QStringLiteral("denied");
  try {
    run(installer->install(r.info, {}), 30s);
    FAIL() << "no failure";
  } catch (const UpdateFailure& e) {
    EXPECT_EQ(e.message(), "Couldn\u2019t start the installer (denied)");
  }
  // Still the one quit of the first attempt: quitting comes after a start that worked, so a failed
  // start leaves the app open.
  EXPECT_EQ(quits, 1);
}

TEST(SelfInstallerSetup, AfterStartingTheInstallerTheMeterQuitsWithTheUpdateReason) {
  VLM_REQUIRE_SPEEDTEST_SERVER(server);
  vlm::testing::MeterRig rig;
  rig.make();
  Release r(server, QStringLiteral("quit"));
  QTemporaryDir program;
  QFile marker(program.path() + QStringLiteral("/velmora-setup.ini"));
  ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
  marker.close();
  auto starter = std::make_shared<RecordingStarter>();
  WindowsInstallerOptions o;
  o.programDir = program.path();
  o.dataDir = r.data.path();
  o.download = r.options();
  o.starter = starter;  // the quit is the meter's own
  // With no quit function set, the request to quit goes through this channel to the meter.
  o.meter = rig.channel();
  auto installer = windowsInstaller(o);
  ASSERT_TRUE(installer);
  run(installer->install(r.info, {}), 30s);
  EXPECT_EQ(starter->programs.size(), 1u);
  EXPECT_EQ(rig.logCount(QStringLiteral("Quit to finish the update")), 1);
  // The reason in the log and the request to the host are checked separately, because either could
  // happen without the other.
  EXPECT_EQ(rig.host.count("quit"), 1u) << "the host was asked to quit";
}

TEST(SelfInstallerSetup, UpdateOnADrippingServerEndsAsStalledAndOffersThePage) {
  VLM_REQUIRE_SPEEDTEST_SERVER(server);
  Release r(server, QStringLiteral("card-drip"));
  r.info.package->url = r.site.url(QStringLiteral("setup.exe"), QStringLiteral("upd-drip1"));
  // The package writes its own JSON into the manifest, so address, size, digest and signature
  // reach the checker by the way a real manifest takes.
  const QByteArray manifest =
      QStringLiteral(R"({"windows": {"version": "2.0.0", "url": "https://site.example/r", "build": 60,)"
                     R"( "installer": {"x64": %1}}})")
          .arg(r.info.package->toJsonText())
          .toUtf8();
  // Has to be on the site before the check runs.
  r.site.put(QStringLiteral("version.json"), manifest);
  QTemporaryDir program;
  QFile marker(program.path() + QStringLiteral("/velmora-setup.ini"));
  ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
  marker.close();

  vlm::testing::TempDataDir dir;
  PreferencesStore store(dir.dataDir());
  run(store.load());
  UpdateChecker::Options o;
  o.fetch.siteUrl = r.site.base();
  o.fetch.extraCaPem = server.caPem;
  // Build 5 against the manifest's 60 makes the release newer.
  o.runningVersion = []() -> QCoro::Task<RunningVersion> { co_return RunningVersion{"1.0.0", "5"}; };
  auto starter = std::make_shared<RecordingStarter>();
  // Refers to locals of this test. The checker is declared after them and so is destroyed first.
  o.makeInstaller = [&] {
    WindowsInstallerOptions w;
    w.programDir = program.path();
    w.dataDir = r.data.path();
    w.download = r.options();
    w.download.chunkTimeout = 10s;  // longer than any gap of the drip: only the floor can end it
    w.download.lowSpeedTime = 2s;
    w.starter = starter;
    w.quit = []() -> QCoro::Task<> { co_return; };
    return windowsInstaller(w);
  };
  UpdateChecker checker(store, o);
  // The update can't start before a check has found a release, so this comes first and its result
  // is asserted.
  run(checker.checkTask(), 20s);
  ASSERT_EQ(checker.status(), UpdateStatus::Available);
  QList<UpdateStatus> seen;
  // Connected after the check, so the list holds the changes made by the update alone.
  QObject::connect(&checker, &UpdateChecker::statusChanged, [&] { seen << checker.status(); });
  // An empty result means that the installer handled the update; text is the page to open instead.
  const std::optional<QString> page = run(checker.startUpdateTask(), 25s);
  EXPECT_FALSE(page) << "the self-installer ran";
  EXPECT_TRUE(seen.contains(UpdateStatus::Installing));
  // After the failure the release is on offer again, with the reason held in installError().
  EXPECT_EQ(checker.status(), UpdateStatus::Available);
  EXPECT_EQ(checker.installError(), QStringLiteral("The connection stalled"));
  EXPECT_TRUE(starter->programs.isEmpty());
  EXPECT_EQ(filesIn(r.updatesDir()), QStringList());
  // Update now opens the download page.
  EXPECT_EQ(run(checker.startUpdateTask(), 5s), QStringLiteral("https://site.example/r"));
}
