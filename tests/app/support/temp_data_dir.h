#pragma once
// Points the app's data folder at a fresh temporary folder for one test and restores the
// environment afterwards.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtGlobal>

#include "core/data_dir.h"

namespace vlm::testing {

class TempDataDir {
 public:
  TempDataDir() : old_(qgetenv("XDG_DATA_HOME")), hadOld_(qEnvironmentVariableIsSet("XDG_DATA_HOME")) {
    qputenv("XDG_DATA_HOME", root_.path().toUtf8());
  }
  ~TempDataDir() {
    if (hadOld_)
      qputenv("XDG_DATA_HOME", old_);
    else
      qunsetenv("XDG_DATA_HOME");
  }
  TempDataDir(const TempDataDir&) = delete;
  TempDataDir& operator=(const TempDataDir&) = delete;

  QString root() const { return root_.path(); }
  // The app's data folder below root(); not created until something writes.
  QString dataDir() const { return vlm::app::desktopDataDir(); }
  QString file(const QString& name) const { return dataDir() + QLatin1Char('/') + name; }

  void write(const QString& name, const QByteArray& bytes) const {
    QDir().mkpath(dataDir());
    QFile f(file(name));
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(bytes);
  }
  QByteArray read(const QString& name) const {
    QFile f(file(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  // Names in the data folder, sorted.
  QStringList entries() const { return QDir(dataDir()).entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name); }

 private:
  QTemporaryDir root_;
  QByteArray old_;
  bool hadOld_;
};

}  // namespace vlm::testing
