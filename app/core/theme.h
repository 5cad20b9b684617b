#pragma once
// The QML singleton "Theme" (module Velmora): the colours, text styles and component settings
// of the current theme, and its 450 ms ease-out-cubic animation between themes.
//
// Brand colours (QColor, named as the Brand fields): accent, accent2, download, upload, ping,
// glass, hairline, fill, fillEnd, onFill, bigFill, bigFillEnd, onBigFill, accentText,
// downloadText, uploadText.
// Scheme colours: primary, onPrimary, primaryContainer, onPrimaryContainer, error, onError,
// surface, surfaceContainerLowest, surfaceContainerLow, surfaceContainer, surfaceContainerHigh,
// surfaceContainerHighest, onSurface, onSurfaceVariant, outline, outlineVariant,
// inverseSurface, inverseOnSurface; pageBackground (the page surface), cardSurface.
// dark: the theme shown is the dark one.
// Fonts (QFont): displayLarge/Medium/Small ("Outfit"), headlineLarge/Medium/Small ("Outfit"
// 700), titleLarge ("Outfit" 600), titleMedium/Small, bodyLarge/Medium/Small,
// labelLarge/Medium/Small ("Manrope"); lineHeight(name) gives each style's line height.
// Components: appBar*, navBar*, nav*, switch*, radioSelected, segmented*, textButtonText,
// filledButton*, dialog*, sheet*, toastFloating.
//
// The root calls setThemeMode (or setMode), setSeed and setSystemDark; C++ code reads
// AppTheme::instance().
#include <QColor>
#include <QFont>
#include <QObject>
#include <QVariantAnimation>
#include <algorithm>
#include <QtQml/qqmlregistration.h>

#include "core/brand.h"
#include "core/preference_enums.h"

class QQmlEngine;
class QJSEngine;

namespace vlm::app {

#define VLM_THEME_COLOR(name)                      \
  Q_PROPERTY(QColor name READ name NOTIFY changed) \
 public:                                           \
  QColor name() const

class AppTheme : public QObject {
  Q_OBJECT
  QML_NAMED_ELEMENT(Theme)
  QML_SINGLETON

  Q_PROPERTY(bool dark READ dark NOTIFY changed)
  Q_PROPERTY(bool animating READ animating NOTIFY animatingChanged)
  Q_PROPERTY(vlm::app::Prefs::ThemeMode mode READ mode WRITE setThemeMode NOTIFY settingsChanged)
  Q_PROPERTY(QColor seed READ seed WRITE setSeed NOTIFY settingsChanged)
  Q_PROPERTY(bool systemDark READ systemDark WRITE setSystemDark NOTIFY settingsChanged)

  // Brand
  VLM_THEME_COLOR(accent) { return c_.brand.accent; }
  VLM_THEME_COLOR(accent2) { return c_.brand.accent2; }
  VLM_THEME_COLOR(download) { return c_.brand.download; }
  VLM_THEME_COLOR(upload) { return c_.brand.upload; }
  VLM_THEME_COLOR(ping) { return c_.brand.ping; }
  VLM_THEME_COLOR(glass) { return c_.brand.glass; }
  VLM_THEME_COLOR(hairline) { return c_.brand.hairline; }
  VLM_THEME_COLOR(fill) { return c_.brand.fill; }
  VLM_THEME_COLOR(fillEnd) { return c_.brand.fillEnd; }
  VLM_THEME_COLOR(onFill) { return c_.brand.onFill; }
  VLM_THEME_COLOR(bigFill) { return c_.brand.bigFill; }
  VLM_THEME_COLOR(bigFillEnd) { return c_.brand.bigFillEnd; }
  VLM_THEME_COLOR(onBigFill) { return c_.brand.onBigFill; }
  VLM_THEME_COLOR(accentText) { return c_.brand.accentText; }
  VLM_THEME_COLOR(downloadText) { return c_.brand.downloadText; }
  VLM_THEME_COLOR(uploadText) { return c_.brand.uploadText; }
  // Scheme
  VLM_THEME_COLOR(primary) { return c_.primary; }
  VLM_THEME_COLOR(onPrimary) { return c_.onPrimary; }
  VLM_THEME_COLOR(primaryContainer) { return c_.primaryContainer; }
  VLM_THEME_COLOR(onPrimaryContainer) { return c_.onPrimaryContainer; }
  VLM_THEME_COLOR(error) { return c_.error; }
  VLM_THEME_COLOR(onError) { return c_.onError; }
  VLM_THEME_COLOR(surface) { return c_.surface; }
  VLM_THEME_COLOR(surfaceContainerLowest) { return c_.surfaceContainerLowest; }
  VLM_THEME_COLOR(surfaceContainerLow) { return c_.surfaceContainerLow; }
  VLM_THEME_COLOR(surfaceContainer) { return c_.surfaceContainer; }
  VLM_THEME_COLOR(surfaceContainerHigh) { return c_.surfaceContainerHigh; }
  VLM_THEME_COLOR(surfaceContainerHighest) { return c_.surfaceContainerHighest; }
  VLM_THEME_COLOR(onSurface) { return c_.onSurface; }
  VLM_THEME_COLOR(onSurfaceVariant) { return c_.onSurfaceVariant; }
  VLM_THEME_COLOR(outline) { return c_.outline; }
  VLM_THEME_COLOR(outlineVariant) { return c_.outlineVariant; }
  VLM_THEME_COLOR(inverseSurface) { return c_.inverseSurface; }
  VLM_THEME_COLOR(inverseOnSurface) { return c_.inverseOnSurface; }
  VLM_THEME_COLOR(pageBackground) { return c_.pageSurface; }
  VLM_THEME_COLOR(cardSurface) { return c_.cardSurface; }
  // Components
  VLM_THEME_COLOR(appBarTitle) { return c_.onSurface; }
  VLM_THEME_COLOR(navBarBackground) { return c_.dark ? c_.surfaceContainer : QColor(Qt::white); }
  VLM_THEME_COLOR(navIndicator) { return withOpacity(c_.brand.accent, c_.dark ? 0.22 : 0.16); }
  VLM_THEME_COLOR(navSelected) { return c_.brand.accentText; }
  VLM_THEME_COLOR(navUnselected) { return c_.onSurfaceVariant; }
  VLM_THEME_COLOR(switchThumbOn) { return QColor(Qt::white); }
  VLM_THEME_COLOR(switchTrackOn) { return c_.brand.accent; }
  VLM_THEME_COLOR(radioSelected) { return c_.brand.accent; }
  VLM_THEME_COLOR(segmentedSelectedBackground) { return withOpacity(c_.brand.accent, 0.18); }
  VLM_THEME_COLOR(segmentedSelectedText) { return c_.brand.accentText; }
  VLM_THEME_COLOR(segmentedText) { return c_.onSurfaceVariant; }
  VLM_THEME_COLOR(textButtonText) { return c_.brand.accentText; }
  VLM_THEME_COLOR(filledButtonBackground) { return c_.brand.fill; }
  VLM_THEME_COLOR(filledButtonText) { return c_.brand.onFill; }
  VLM_THEME_COLOR(dialogBackground) { return c_.surfaceContainerHigh; }
  VLM_THEME_COLOR(sheetBackground) { return c_.surfaceContainerLow; }

  // The accent before the user picks one.
  Q_PROPERTY(QColor defaultAccent READ defaultAccent CONSTANT)
  Q_PROPERTY(int navBarHeight MEMBER kNavBarHeight CONSTANT)
  Q_PROPERTY(int navLabelSize MEMBER kNavLabelSize CONSTANT)
  Q_PROPERTY(int navSelectedWeight MEMBER kNavSelectedWeight CONSTANT)
  Q_PROPERTY(int navUnselectedWeight MEMBER kNavUnselectedWeight CONSTANT)
  Q_PROPERTY(int filledButtonPaddingH MEMBER kFilledButtonPaddingH CONSTANT)
  Q_PROPERTY(int filledButtonPaddingV MEMBER kFilledButtonPaddingV CONSTANT)
  Q_PROPERTY(int filledButtonRadius MEMBER kFilledButtonRadius CONSTANT)
  Q_PROPERTY(int dialogRadius MEMBER kDialogRadius CONSTANT)
  Q_PROPERTY(int sheetRadius MEMBER kSheetRadius CONSTANT)
  Q_PROPERTY(bool sheetDragHandle MEMBER kSheetDragHandle CONSTANT)
  Q_PROPERTY(bool appBarCenterTitle MEMBER kAppBarCenterTitle CONSTANT)
  Q_PROPERTY(bool toastFloating MEMBER kToastFloating CONSTANT)
  Q_PROPERTY(int animationMs MEMBER kAnimationMs CONSTANT)
  Q_PROPERTY(int dialogTransitionMs MEMBER kDialogTransitionMs CONSTANT)
  Q_PROPERTY(int pressResponseMs MEMBER kPressResponseMs CONSTANT)
  Q_PROPERTY(int tooltipDelayMs MEMBER kTooltipDelayMs CONSTANT)
  // Motion by role (see the constants).
  Q_PROPERTY(int hoverFadeMs MEMBER kHoverFadeMs CONSTANT)
  Q_PROPERTY(int stateChangeMs MEMBER kStateChangeMs CONSTANT)
  Q_PROPERTY(int popInMs MEMBER kPopInMs CONSTANT)
  Q_PROPERTY(int spinnerTurnMs MEMBER kSpinnerTurnMs CONSTANT)
  Q_PROPERTY(int figureRollMs MEMBER kFigureRollMs CONSTANT)
  Q_PROPERTY(int fullPageEnterMs MEMBER kFullPageEnterMs CONSTANT)
  Q_PROPERTY(int fullPageLeaveMs MEMBER kFullPageLeaveMs CONSTANT)
  Q_PROPERTY(int contentSwapMs MEMBER kContentSwapMs CONSTANT)

  Q_PROPERTY(QFont displayLarge READ displayLarge CONSTANT)
  Q_PROPERTY(QFont displayMedium READ displayMedium CONSTANT)
  Q_PROPERTY(QFont displaySmall READ displaySmall CONSTANT)
  Q_PROPERTY(QFont headlineLarge READ headlineLarge CONSTANT)
  Q_PROPERTY(QFont headlineMedium READ headlineMedium CONSTANT)
  Q_PROPERTY(QFont headlineSmall READ headlineSmall CONSTANT)
  Q_PROPERTY(QFont titleLarge READ titleLarge CONSTANT)
  Q_PROPERTY(QFont titleMedium READ titleMedium CONSTANT)
  Q_PROPERTY(QFont titleSmall READ titleSmall CONSTANT)
  Q_PROPERTY(QFont bodyLarge READ bodyLarge CONSTANT)
  Q_PROPERTY(QFont bodyMedium READ bodyMedium CONSTANT)
  Q_PROPERTY(QFont bodySmall READ bodySmall CONSTANT)
  Q_PROPERTY(QFont labelLarge READ labelLarge CONSTANT)
  Q_PROPERTY(QFont labelMedium READ labelMedium CONSTANT)
  Q_PROPERTY(QFont labelSmall READ labelSmall CONSTANT)
  // The app bar title (headlineSmall), the nav labels (labelMedium at 12) and the filled
  // button text (titleSmall at 700).
  Q_PROPERTY(QFont navLabelSelected READ navLabelSelected CONSTANT)
  Q_PROPERTY(QFont navLabel READ navLabel CONSTANT)
  Q_PROPERTY(QFont filledButtonFont READ filledButtonFont CONSTANT)
  // The families with tabular figures, for pages that set a family of their own.
  Q_PROPERTY(QString tabularBodyFamily MEMBER kTabularBodyFamily CONSTANT)
  Q_PROPERTY(QString tabularDisplayFamily MEMBER kTabularDisplayFamily CONSTANT)

 public:
  static constexpr int kNavBarHeight = 72, kNavLabelSize = 12, kNavSelectedWeight = 700, kNavUnselectedWeight = 500;
  static constexpr int kFilledButtonPaddingH = 24, kFilledButtonPaddingV = 16, kFilledButtonRadius = 16;
  static constexpr int kDialogRadius = 28, kSheetRadius = 28, kAnimationMs = 450;
  // A dialog's opening and closing (dim, blur, scale), the same for every dialog.
  static constexpr int kDialogTransitionMs = 280;
  // What answers a press at once: a switch's thumb and colour, a chip's colour.
  static constexpr int kPressResponseMs = 150;
  // How long the pointer rests on a nav item before its tooltip shows.
  static constexpr int kTooltipDelayMs = 600;
  // Motion by role, each named once. A colour or opacity that follows the pointer or the
  // selection: quick, so that it never trails the hand.
  static constexpr int kHoverFadeMs = 200;
  // A control changing state (a pill's colour and width, the meter card's switch, a section
  // that opens): slow enough for the eye to follow what changed.
  static constexpr int kStateChangeMs = 300;
  // Something arriving with a small overshoot or a ring's arc catching up with its value.
  static constexpr int kPopInMs = 350;
  // One turn of a busy spinner: calm enough not to read as an alarm.
  static constexpr int kSpinnerTurnMs = 900;
  // A big figure rolling to its new value: close to the one-second sample, so that it has
  // settled just before the next sample arrives.
  static constexpr int kFigureRollMs = 900;
  // A full page (log viewer, licences) sliding in, and out a little faster: leaving should
  // not keep the user waiting.
  static constexpr int kFullPageEnterMs = 300;
  static constexpr int kFullPageLeaveMs = 220;
  // A block of content giving way to another in place (a new period's chart, the ring's centre,
  // a finished test's actions): long enough to read as a change, short of the next sample.
  static constexpr int kContentSwapMs = 350;
  static constexpr bool kSheetDragHandle = true, kAppBarCenterTitle = false, kToastFloating = true;
  static constexpr QRgb kDefaultSeed = kDefaultAccent;
  QColor defaultAccent() const { return QColor::fromRgba(kDefaultAccent); }
  inline static const QString kTabularBodyFamily = QStringLiteral("Manrope Tabular");
  inline static const QString kTabularDisplayFamily = QStringLiteral("Outfit Tabular");

  // The history page's motion, named once for its list, rows and panes.
  Q_PROPERTY(int historyCardEnterMs MEMBER kHistoryCardEnterMs CONSTANT)
  Q_PROPERTY(int historyRowEnterMs MEMBER kHistoryRowEnterMs CONSTANT)
  Q_PROPERTY(int historyStaggerMs MEMBER kHistoryStaggerMs CONSTANT)
  Q_PROPERTY(int historyStaggeredRows MEMBER kHistoryStaggeredRows CONSTANT)
  Q_PROPERTY(double historyRowEnterShift MEMBER kHistoryRowEnterShift CONSTANT)
  Q_PROPERTY(double historyCardEnterShift MEMBER kHistoryCardEnterShift CONSTANT)
  Q_PROPERTY(int historyEntryWindowMs MEMBER kHistoryEntryWindowMs CONSTANT)
  Q_PROPERTY(int historySwipeSettleMs MEMBER kHistorySwipeSettleMs CONSTANT)
  Q_PROPERTY(double historySwipeDeleteShare MEMBER kHistorySwipeDeleteShare CONSTANT)
  Q_PROPERTY(int historyGapCloseMs MEMBER kHistoryGapCloseMs CONSTANT)
  Q_PROPERTY(int historyDetailFadeMs MEMBER kHistoryDetailFadeMs CONSTANT)
  // The averages card rises from 15 % of its height as the page opens; the rows then slide in
  // from 6 % of their width, one every 40 ms: only the first ten, the ones a window shows, so
  // that a long history does not keep the eye waiting.
  static constexpr int kHistoryCardEnterMs = 400, kHistoryRowEnterMs = 350, kHistoryStaggerMs = 40;
  static constexpr int kHistoryStaggeredRows = 10;
  static constexpr double kHistoryRowEnterShift = 0.06, kHistoryCardEnterShift = 0.15;
  // Rows made after this (scrolled to later) come in without the entrance.
  static constexpr int kHistoryEntryWindowMs = 1200;
  // A swiped row settles in 200 ms and is deleted past 40 % of its width (less springs back:
  // a stray sideways scroll must not delete); its gap then closes in 300 ms.
  static constexpr int kHistorySwipeSettleMs = 200, kHistoryGapCloseMs = 300;
  static constexpr double kHistorySwipeDeleteShare = 0.4;
  // Another result in the details pane cross-fades: quick, it follows the user's choice.
  static constexpr int kHistoryDetailFadeMs = 200;

  // No default constructor: QML must go through create() and share the app instance.
  explicit AppTheme(QObject* parent);
  // The instance QML's "Theme" resolves to.
  static AppTheme& instance();
  static AppTheme* create(QQmlEngine*, QJSEngine*);

  const ThemeColors& colors() const { return c_; }
  const Brand& brand() const { return c_.brand; }
  const ThemeColors& light() const { return light_; }
  const ThemeColors& darkTheme() const { return dark_; }
  bool dark() const { return c_.dark; }
  bool animating() const { return anim_.state() == QAbstractAnimation::Running; }

  ThemeMode mode() const { return mode_; }
  QColor seed() const { return QColor::fromRgba(seed_); }
  bool systemDark() const { return systemDark_; }
  // Each change animates from the colours on screen to the new theme.
  void setThemeMode(ThemeMode mode);
  Q_INVOKABLE void setMode(int mode) { setThemeMode(ThemeMode(std::clamp(mode, 0, 2))); }
  void setSeed(const QColor& seed);
  void setSystemDark(bool dark);
  // Shows the target theme at once (start-up).
  void finishAnimation();
  // Tests: position the running animation at `ms` of its 450.
  void setAnimationTime(int ms) { anim_.setCurrentTime(ms); }

  QFont displayLarge() const { return style("Outfit", 57, 400, -0.25); }
  QFont displayMedium() const { return style("Outfit", 45, 400, 0); }
  QFont displaySmall() const { return style("Outfit", 36, 400, 0); }
  QFont headlineLarge() const { return style("Outfit", 32, 700, 0); }
  QFont headlineMedium() const { return style("Outfit", 28, 700, 0); }
  QFont headlineSmall() const { return style("Outfit", 24, 700, 0); }
  QFont titleLarge() const { return style("Outfit", 22, 600, 0); }
  QFont titleMedium() const { return style("Manrope", 16, 500, 0.15); }
  QFont titleSmall() const { return style("Manrope", 14, 500, 0.1); }
  QFont bodyLarge() const { return style("Manrope", 16, 400, 0.5); }
  QFont bodyMedium() const { return style("Manrope", 14, 400, 0.25); }
  QFont bodySmall() const { return style("Manrope", 12, 400, 0.4); }
  QFont labelLarge() const { return style("Manrope", 14, 500, 0.1); }
  QFont labelMedium() const { return style("Manrope", 12, 500, 0.5); }
  QFont labelSmall() const { return style("Manrope", 11, 500, 0.5); }
  QFont navLabelSelected() const { return style("Manrope", 12, 700, 0.5); }
  QFont navLabel() const { return style("Manrope", 12, 500, 0.5); }
  QFont filledButtonFont() const { return style("Manrope", 14, 700, 0.1); }
  // Tabular figures: the same style in the copy of its font whose digits all have one width
  // ("Manrope Tabular", "Outfit Tabular"), for figures that roll or line up.
  Q_INVOKABLE QFont tabular(const QFont& style) const;
  // `color` at `opacity` (0..1): the one alpha rule of C++ and QML.
  Q_INVOKABLE QColor alpha(const QColor& color, double opacity) const { return withOpacity(color, opacity); }
  // Channel by channel between a and b at t, as the theme animation blends.
  Q_INVOKABLE QColor lerp(const QColor& a, const QColor& b, double t) const { return lerpColor(a, b, t); }
  static QString tabularFamily(const QString& family);
  // Line height in pixels of a text style by name ("bodyMedium"), 0 for an unknown name.
  Q_INVOKABLE int lineHeight(const QString& style) const;

 Q_SIGNALS:
  void changed();
  void settingsChanged();
  void animatingChanged();

 private:
  static QFont style(const char* family, int px, int weight, double letterSpacing);
  void rebuild();
  void retarget();

  ThemeMode mode_ = ThemeMode::System;
  QRgb seed_ = kDefaultSeed;
  bool systemDark_ = false;
  ThemeColors light_, dark_;
  ThemeColors from_, to_, c_;
  QVariantAnimation anim_;
};

#undef VLM_THEME_COLOR

}  // namespace vlm::app
