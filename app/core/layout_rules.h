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
// The usage page's left column (period controls and summary) in two columns: 0.32 of the
// content's width, kept between 340 (the four period chips and the legend beside the ring
// fit at normal text) and 400 (wider only takes room from the chart beside it).
double usageLeftColumnWidth(double availableWidth);

class LayoutRules : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON
  // Sizes of the shell and its sheets, named once.
  Q_PROPERTY(int railLogoMinHeight MEMBER kRailLogoMinHeight CONSTANT)
  Q_PROPERTY(int sheetMaxWidth MEMBER kSheetMaxWidth CONSTANT)
  Q_PROPERTY(int sidebarWidth MEMBER kSidebarWidth CONSTANT)
  Q_PROPERTY(int railWidth MEMBER kRailWidth CONSTANT)
  Q_PROPERTY(int pageMaxWidth MEMBER kPageMaxWidth CONSTANT)
  Q_PROPERTY(int liveChartHeight MEMBER kLiveChartHeight CONSTANT)
  Q_PROPERTY(int liveChartMinHeight MEMBER kLiveChartMinHeight CONSTANT)
  Q_PROPERTY(int liveChartMaxHeight MEMBER kLiveChartMaxHeight CONSTANT)
  Q_PROPERTY(double liveChartWindowShare MEMBER kLiveChartWindowShare CONSTANT)
  Q_PROPERTY(int liveBlockGap MEMBER kLiveBlockGap CONSTANT)
  Q_PROPERTY(int liveColumnGap MEMBER kLiveColumnGap CONSTANT)
  Q_PROPERTY(int usageChartCompactHeight MEMBER kUsageChartCompactHeight CONSTANT)
  Q_PROPERTY(int usageChartRoomyHeight MEMBER kUsageChartRoomyHeight CONSTANT)
  Q_PROPERTY(int usageChartTwoColumnHeight MEMBER kUsageChartTwoColumnHeight CONSTANT)
  Q_PROPERTY(int usageColumnGap MEMBER kUsageColumnGap CONSTANT)
 public:
  // The rail shows the logo only in a window at least this high: below it the five
  // destinations need the room.
  static constexpr int kRailLogoMinHeight = 560;
  // A bottom sheet's widest: lines of option text stay short enough to read.
  static constexpr int kSheetMaxWidth = 560;
  // The wide layout's sidebar: the longest destination title and the live card fit at the
  // largest text size without wrapping.
  static constexpr int kSidebarWidth = 236;
  // The middle layout's rail: a 56-wide indicator with room on both sides for a label.
  static constexpr int kRailWidth = 88;
  // A page's widest in the wide layout: beyond it lines and charts get too long to read at a
  // glance, so the page centres instead.
  static constexpr int kPageMaxWidth = 1240;
  // The live chart: a fixed height in one column (the cards below it stay in view); in two
  // columns a share of the window's height, kept between the two bounds.
  static constexpr int kLiveChartHeight = 130;
  static constexpr int kLiveChartMinHeight = 110;
  static constexpr int kLiveChartMaxHeight = 300;
  static constexpr double kLiveChartWindowShare = 0.36;
  // The history page's two panes: the list takes 5 parts of the body's width, the details 4,
  // 16 apart: the rows keep their figures on one line beside a readable column of details.
  Q_PROPERTY(int historyListParts MEMBER kHistoryListParts CONSTANT)
  Q_PROPERTY(int historyDetailParts MEMBER kHistoryDetailParts CONSTANT)
  Q_PROPERTY(int historyPaneGap MEMBER kHistoryPaneGap CONSTANT)
  static constexpr int kHistoryListParts = 5, kHistoryDetailParts = 4, kHistoryPaneGap = 16;
  // The live page: the space between its blocks, and between its two columns.
  static constexpr int kLiveBlockGap = 14;
  static constexpr int kLiveColumnGap = 20;
  // The usage chart: short in a small window (the summary stays in view below it), taller in a
  // roomy one, tallest beside the summary in two columns, where it has the column to itself.
  static constexpr int kUsageChartCompactHeight = 190;
  static constexpr int kUsageChartRoomyHeight = 300;
  static constexpr int kUsageChartTwoColumnHeight = 360;
  // Between the usage page's two columns: the chart card's edge stays clear of the summary's.
  static constexpr int kUsageColumnGap = 24;
  using QObject::QObject;
  Q_INVOKABLE bool isWideLayout(double width, double height) const { return vlm::app::isWideLayout({width, height}); }
  Q_INVOKABLE bool usesNavRail(double width, double height) const { return vlm::app::usesNavRail({width, height}); }
  Q_INVOKABLE bool isRoomyLayout(double width, double height) const { return vlm::app::isRoomyLayout({width, height}); }
  // {left, top, right, bottom}
  Q_INVOKABLE QVariantMap pagePadding(double width, double height) const;
  Q_INVOKABLE bool fitsTwoColumns(double availableWidth, double textScale) const {
    return vlm::app::fitsTwoColumns(availableWidth, textScale);
  }
  Q_INVOKABLE double usageLeftColumnWidth(double availableWidth) const {
    return vlm::app::usageLeftColumnWidth(availableWidth);
  }
};

}  // namespace vlm::app
