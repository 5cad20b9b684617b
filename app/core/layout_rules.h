#pragma once
// The app's breakpoints in one place: the shell (sidebar, rail or bottom bar) and the pages
// (one or two columns, page margins) switch at the same sizes. Sizes are the whole window's,
// in logical pixels; the text scale is the factor the system's text scaling applies.
// QML: the singleton "LayoutRules" (not "Layout", which QtQuick.Layouts already uses).
#include <QMarginsF>
#include <QObject>
#include <QSizeF>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace vlm::app {

// At least 900 wide and at least 540 high.
bool isWideLayout(QSizeF window);
// Not wide, and at least 600 wide.
bool usesNavRail(QSizeF window);
// At least 600 wide.
bool isRoomyLayout(QSizeF window);
// Left, top, right, bottom: wide 32/20/32/32, roomy 24/16/24/24, else 20/12/20/24.
QMarginsF pagePadding(QSizeF window);
// Whether content `availableWidth` wide (not the window's width) holds two columns:
// at least 560 × the text scale clamped to 1..3.
bool fitsTwoColumns(double availableWidth, double textScale = 1.0);

class LayoutRules : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON
  // Sizes of the shell and its sheets, named once.
  Q_PROPERTY(int railLogoMinHeight MEMBER kRailLogoMinHeight CONSTANT)
  Q_PROPERTY(int sheetMaxWidth MEMBER kSheetMaxWidth CONSTANT)
 public:
  // The rail shows the logo only in a window at least this high: below it the five
  // destinations need the room.
  static constexpr int kRailLogoMinHeight = 560;
  // A bottom sheet's widest: lines of option text stay short enough to read.
  static constexpr int kSheetMaxWidth = 560;
  using QObject::QObject;
  Q_INVOKABLE bool isWideLayout(double width, double height) const { return vlm::app::isWideLayout({width, height}); }
  Q_INVOKABLE bool usesNavRail(double width, double height) const { return vlm::app::usesNavRail({width, height}); }
  Q_INVOKABLE bool isRoomyLayout(double width, double height) const { return vlm::app::isRoomyLayout({width, height}); }
  // {left, top, right, bottom}
  Q_INVOKABLE QVariantMap pagePadding(double width, double height) const;
  Q_INVOKABLE bool fitsTwoColumns(double availableWidth, double textScale) const {
    return vlm::app::fitsTwoColumns(availableWidth, textScale);
  }
};

}  // namespace vlm::app
