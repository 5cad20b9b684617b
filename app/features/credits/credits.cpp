/*
 * Turns two build-time JSON resources into licence entries, adds them to a shared registry, and
 * groups what that registry holds by package for a QML page. The model asks the registry again on
 * each call and keeps no list of its own. A separate path finds the version to display: a lookup
 * coroutine races a timer through a small QObject that settles once, and QML gets the outcome
 * together with whether the asking item is still shown.
 */
#include "features/credits/credits.h"

#include <QCoroSignal>
#include <QDate>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QTimer>
#include <memory>
#include <mutex>

#include "build_config.h"
#include "core/detached.h"
#include "features/support/external_links.h"

namespace vlm::app {

namespace {
// A resource that can't be opened gives empty bytes, which the parsers below turn into empty
// lists.
QByteArray resource(const char* path) {
  QFile f(QString::fromLatin1(path));
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
}  // namespace

QList<LibraryRecord> parseLibraryRecords(const QByteArray& json) {
  QList<LibraryRecord> out;
  const QJsonObject doc = QJsonDocument::fromJson(json).object();
  const QJsonArray texts = doc.value(QLatin1String("texts")).toArray();
  for (const QJsonValue& v : doc.value(QLatin1String("records")).toArray()) {
    const QJsonObject o = v.toObject();
    LibraryRecord r{o.value(QLatin1String("name")).toString(),
                    o.value(QLatin1String("library")).toString(),
                    o.value(QLatin1String("source")).toString(),
                    {}};
    for (const QJsonValue& l : o.value(QLatin1String("licences")).toArray()) {
      const QJsonObject lo = l.toObject();
      // Each text is stored once and named by its place in "texts".
      const int at = lo.value(QLatin1String("text")).toInt(-1);
      // A missing index becomes -1, and QJsonArray answers an index outside the array with an
      // undefined value, whose string is empty. With two texts, 1 names the second and 2 gives an
      // empty text.
      r.licences.push_back({lo.value(QLatin1String("name")).toString(), texts.at(at).toString()});
    }
    // A record without licences is kept, so that librariesWithoutLicence can still report its
    // library.
    if (!r.name.isEmpty()) out.push_back(r);
  }
  return out;
}

QStringList parseLinkedLibraries(const QByteArray& json) {
  QStringList out;
  for (const QJsonValue& v : QJsonDocument::fromJson(json).array()) {
    if (v.isString()) out << v.toString();
  }
  return out;
}

QList<LibraryRecord> libraryRecords() { return parseLibraryRecords(resource(":/assets/licences/records.json")); }

QStringList linkedLibraries() { return parseLinkedLibraries(resource(":/assets/licences/linked.json")); }

// Several records may name the same library; one text that isn't blank in any of them covers it.
QStringList librariesWithoutLicence(const QStringList& linked, const QList<LibraryRecord>& records) {
  QStringList missing;
  for (const QString& lib : linked) {
    bool covered = false;
    for (const LibraryRecord& r : records) {
      if (r.library != lib) continue;
      for (const auto& [name, text] : r.licences) covered = covered || !text.trimmed().isEmpty();
    }
    if (!covered) missing << lib;
  }
  return missing;
}

// Entries carry the display name, not the linked target. Two licences of one record become two
// entries, which groupLicences joins again under that name.
QList<LicenseEntry> libraryLicenceEntries(const QList<LibraryRecord>& records) {
  QList<LicenseEntry> out;
  for (const LibraryRecord& r : records) {
    for (const auto& [name, text] : r.licences) out.push_back({{r.name}, text});
  }
  return out;
}

void registerLibraryLicences(LicenseRegistry& registry) {
  registry.addCollectorOnce(QStringLiteral("libraries"), [] { return libraryLicenceEntries(libraryRecords()); });
}

QString licenceCountText(int n) {
  if (n <= 0) return QStringLiteral("No licences.");
  if (n == 1) return QStringLiteral("1 licence.");
  return QStringLiteral("%1 licences.").arg(n);
}

namespace {
// Settles once: with the lookup's answer or at the time-out, whichever comes first.
class VersionRace : public QObject {
  Q_OBJECT
 public:
  std::optional<QString> answer;
  // Tells a waiter that arrives late that done() has already been emitted.
  bool settled = false;
  void settle(std::optional<QString> a) {
    if (settled) return;
    settled = true;
    answer = std::move(a);
    Q_EMIT done();
  }
 Q_SIGNALS:
  void done();
};

// Holds the lookup by value, so the function object outlives a time-out that has already ended
// lookUpVersion. The race may be gone by then, hence the weak pointer.
QCoro::Task<> runLookup(VersionLookup lookup, QPointer<VersionRace> race) {
  std::optional<QString> answer;
  try {
    const QString v = co_await lookup();
    if (!v.isEmpty()) answer = v;
  } catch (...) {
    answer.reset();  // a failed lookup shows no version
  }
  if (race) race->settle(answer);
}

VersionLookup& versionLookup() {
  static VersionLookup l;
  return l;
}
}  // namespace

QCoro::Task<std::optional<QString>> lookUpVersion(VersionLookup lookup, std::chrono::milliseconds timeout) {
  auto race = std::make_unique<VersionRace>();
  QPointer<VersionRace> weak(race.get());
  // Precise: a coarse timer of five seconds may fire a quarter of a second early.
  QTimer::singleShot(timeout, Qt::PreciseTimer, race.get(), [weak] {
    if (weak) weak->settle(std::nullopt);
  });
  runDetached(runLookup(std::move(lookup), weak));
  // A lookup that never suspends has settled by now. Awaiting done() would then hang, because a
  // settled race ignores the time-out too and emits nothing more.
  if (!race->settled) co_await qCoro(race.get(), &VersionRace::done);
  co_return race->answer;
}

QList<LicencePackage> groupLicences(const QList<LicenseEntry>& entries) {
  QMap<QString, LicencePackage> byKey;  // case-folded name, for the page's order
  for (const LicenseEntry& e : entries) {
    for (const QString& p : e.packages) {
      // The folded name sorts without regard to case, and the exact name after it keeps "Zlib" and
      // "zlib" apart. The separator sorts below a space, so "Qt" comes before "Qt Core".
      LicencePackage& pkg = byKey[p.toCaseFolded() + QLatin1Char('\x1f') + p];
      pkg.name = p;
      pkg.texts << e.text;
    }
  }
  return byKey.values();
}

CreditsModel::CreditsModel(QObject* parent) : CreditsModel(LicenseRegistry::app(), parent) {}

CreditsModel::CreditsModel(LicenseRegistry& registry, QObject* parent) : QObject(parent), registry_(registry) {
  registerLibraryLicences(registry_);
}

QVariantList CreditsModel::packages() const {
  QVariantList out;
  for (const LicencePackage& p : groupLicences(registry_.entries())) {
    out.push_back(QVariantMap{{QStringLiteral("name"), p.name},
                              {QStringLiteral("count"), int(p.texts.size())},
                              {QStringLiteral("countText"), licenceCountText(int(p.texts.size()))}});
  }
  return out;
}

// Matches the exact spelling that packages() returned; an unknown name gives an empty list.
QStringList CreditsModel::licences(const QString& package) const {
  for (const LicencePackage& p : groupLicences(registry_.entries())) {
    if (p.name == package) return p.texts;
  }
  return {};
}

QString CreditsModel::legalNotice() const {
  return QStringLiteral("© %1 Corvane. Velmora is made by Corvane; the software below is used under its own licences.")
      .arg(QDate::currentDate().year());
}

void CreditsModel::setVersionLookup(VersionLookup lookup) { versionLookup() = std::move(lookup); }

QCoro::Task<QVariantMap> prepareLicencePage(QPointer<QQuickItem> context, VersionLookup lookup,
                                            std::chrono::milliseconds timeout) {
  // Named first: g++ 12 destroys a by-value argument of a coroutine called inside co_await twice.
  auto looking = lookUpVersion(std::move(lookup), timeout);
  const std::optional<QString> version = co_await looking;
  // The item is checked after the wait, since it may have gone meanwhile. A null pointer value
  // reaches QML as null, where an invalid QVariant would be undefined.
  co_return QVariantMap{{QStringLiteral("open"), stillShown(context)},
                        {QStringLiteral("version"), version ? QVariant(*version) : QVariant::fromValue(nullptr)}};
}

QCoro::QmlTask CreditsModel::showLicences(QQuickItem* context) {
  // A copy, so replacing the shared lookup later doesn't affect a call already under way.
  VersionLookup lookup = versionLookup();
  if (!lookup) lookup = []() -> QCoro::Task<QString> { co_return QString::fromUtf8(build::kVersion); };
  return prepareLicencePage(QPointer<QQuickItem>(context), std::move(lookup), kVersionTimeout);
}

}  // namespace vlm::app

#include "credits.moc"
