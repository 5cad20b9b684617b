#pragma once
// The credits page's data: the licences of the libraries the app links (recorded from their
// installed packages when the app is built) and of everything registered with the licence
// registry (the bundled fonts), grouped by package, with British interface texts; and the
// lookup of the running version that the page's header shows. UI thread only.
#include <QCoroQmlTask>
#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <chrono>
#include <functional>
#include <optional>

#include "core/licence_registry.h"

namespace vlm::app {

// One library the app ships and the licences recorded for it.
struct LibraryRecord {
  QString name;                                 // shown on the credits page: "Qt Core", "libcurl"
  QString library;                              // what the build links: "Qt6::Core", "CURL::libcurl"
  QString source;                               // where the texts came from (the package)
  QList<std::pair<QString, QString>> licences;  // licence name, text
};

// The records made at build time (resource ":/assets/licences/records.json").
QList<LibraryRecord> libraryRecords();
// What the app library links and ships, as the build saw it (":/assets/licences/linked.json").
QStringList linkedLibraries();
// Parses the two build-time files: nothing for bad JSON; a licence whose text index is out of
// range has an empty text (and so does not count as a licence).
QList<LibraryRecord> parseLibraryRecords(const QByteArray& json);
QStringList parseLinkedLibraries(const QByteArray& json);
// The linked libraries that have no record with at least one non-empty licence text.
QStringList librariesWithoutLicence(const QStringList& linked, const QList<LibraryRecord>& records);
// One registry entry per recorded licence.
QList<LicenseEntry> libraryLicenceEntries(const QList<LibraryRecord>& records);
// Registers the build-time records with the licence registry (once).
void registerLibraryLicences(LicenseRegistry& registry);

// "No licences.", "1 licence.", "3 licences."
QString licenceCountText(int n);

// The running version as the platform reports it; an empty text when it does not know.
using VersionLookup = std::function<QCoro::Task<QString>()>;
inline constexpr std::chrono::milliseconds kVersionTimeout{5000};
// The lookup's answer, or nothing when it fails, is empty or takes longer than `timeout`.
QCoro::Task<std::optional<QString>> lookUpVersion(VersionLookup lookup, std::chrono::milliseconds timeout);

// showLicences without QML: waits for the version (at most `timeout`), then says whether the
// page is to open ({open, version}): not when `context` has gone meanwhile.
QCoro::Task<QVariantMap> prepareLicencePage(QPointer<QQuickItem> context, VersionLookup lookup,
                                            std::chrono::milliseconds timeout);

// A package on the credits page and its licence texts, in registry order.
struct LicencePackage {
  QString name;
  QStringList texts;
};
// Groups registry entries by package name (sorted without regard to case); an entry that
// names several packages counts for each of them.
QList<LicencePackage> groupLicences(const QList<LicenseEntry>& entries);

// The QML singleton "Credits".
class CreditsModel : public QObject {
  Q_OBJECT
  QML_NAMED_ELEMENT(Credits)
  QML_SINGLETON
  Q_PROPERTY(QString pageTitle READ pageTitle CONSTANT)
 public:
  // The QML singleton reads the app's registry.
  explicit CreditsModel(QObject* parent = nullptr);
  explicit CreditsModel(LicenseRegistry& registry, QObject* parent = nullptr);
  QString pageTitle() const { return QStringLiteral("Licences"); }

  // [{name, count, countText}], read from the registry when asked.
  Q_INVOKABLE QVariantList packages() const;
  Q_INVOKABLE QStringList licences(const QString& package) const;
  Q_INVOKABLE QString countText(int n) const { return licenceCountText(n); }
  // The header's notice, with this year.
  Q_INVOKABLE QString legalNotice() const;
  // Looks the version up (at most 5 s); resolves to {open, version}: open is false when
  // `context` is no longer shown, version is null when unknown.
  Q_INVOKABLE QCoro::QmlTask showLicences(QQuickItem* context);

  // Tests: how the version is looked up (an empty lookup restores the build's version).
  static void setVersionLookup(VersionLookup lookup);

 private:
  LicenseRegistry& registry_;
};

}  // namespace vlm::app
