#include "linux/desktop_integration.h"

#include <QAction>
#include <QBuffer>
#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QScreen>
#include <QStandardPaths>
#include <QTimer>
#include <QWindow>
#include <cstdio>

#include "common/desktop_arguments.h"
#include "common/desktop_wire.h"
#include "common/host_args.h"
#include "common/pixels.h"
#include "common/tray_tooltip.h"
#include "linux/app_icon_image.h"
#include "linux/autostart_entry.h"
#include "linux/color_scheme.h"
#include "linux/interface_table.h"
#include "linux/tray_presence.h"

namespace vlm::host {
namespace {

void trace(const char* what) {
  static const bool on = qEnvironmentVariableIntValue("VELMORA_TRACE") != 0;
  if (on) std::fprintf(stderr, "host: %s\n", what);
}

QString cutTooltip(const std::string& utf8) {
  const QString text = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
  const auto* units = reinterpret_cast<const char16_t*>(text.utf16());
  return text.left(static_cast<qsizetype>(TooltipCutLength(units, static_cast<size_t>(text.size()))));
}

// Menu texts are shown as given: an ampersand is not a mnemonic marker here.
QString menuLabel(const std::string& utf8) {
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())).replace('&', "&&");
}

// `use` names the connection: one per use and address, since a name already in use would
// hand back its old connection.
QDBusConnection desktopBus(const QString& address, const QString& use) {
  if (address.isEmpty()) return QDBusConnection::sessionBus();
  return QDBusConnection::connectToBus(address, QStringLiteral("velmora-%1 %2").arg(use, address));
}

QScreen* screenOf(QWindow* window) {
  if (window && window->screen()) return window->screen();
  return QGuiApplication::primaryScreen();
}

// The desktop's scale: its DPI over 96, times the device pixel ratio Qt applies on top.
double systemScale(QScreen* screen) {
  if (!screen) return 1.0;
  const double dpi = screen->logicalDotsPerInch();
  return (dpi > 0 ? dpi / 96.0 : 1.0) * screen->devicePixelRatio();
}

}  // namespace

DesktopIntegration::DesktopIntegration(BinaryMessenger& messenger, QWindow* window)
    : DesktopIntegration(messenger, window, Options{}) {}

DesktopIntegration::DesktopIntegration(BinaryMessenger& messenger, QWindow* window, Options options)
    : channel_(messenger, kDesktopChannel), window_(window), options_(std::move(options)) {
  if (options_.programPath.empty()) options_.programPath = QCoreApplication::applicationFilePath().toStdString();
  if (options_.autostartDir.empty()) options_.autostartDir = LaunchAtLogin::DefaultAutostartDir();

  appIcon_ = AppIcon();
  // The tray keeps its tooltip, picture and menu while it is not shown, so that adding it
  // shows the latest of each.
  menu_ = std::make_unique<QMenu>();
  tray_ = std::make_unique<QSystemTrayIcon>();
  tray_->setIcon(appIcon_);
  tray_->setToolTip(kDefaultTooltip);
  tray_->setContextMenu(menu_.get());
  rebuildMenu();
  connect(tray_.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
    // A right click opens the context menu by itself.
    if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick) showMainWindow();
  });

  if (window_) {
    connect(window_, &QWindow::visibleChanged, this, [this] { notifyWindowShown(); });
    connect(window_, &QWindow::windowStateChanged, this, [this] { notifyWindowShown(); });
  }

  colorScheme_ = new ColorSchemeWatcher(desktopBus(options_.settingsBusAddress, QStringLiteral("settings")), this);
  trayPresence_ = new TrayPresence(desktopBus(options_.trayBusAddress, QStringLiteral("tray")), this);
  connect(trayPresence_, &TrayPresence::changed, this, [this](bool available) {
    invoke(kCallTrayAvailableChanged, EncodableValue(EncodableMap{{EncodableValue(kKeyAvailable), available}}));
  });
  connect(colorScheme_, &ColorSchemeWatcher::changed, this, [this] { invoke(kCallThemeChanged); });
  watchScreens();
  if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
    connect(app, &QGuiApplication::commitDataRequest, this, [this] { notifyAboutToQuit(); });

  channel_.setMethodCallHandler(
      [this](const MethodCall& call, MethodResult result) { AnswerDesktopCall(*this, call, std::move(result)); });
}

DesktopIntegration::~DesktopIntegration() {
  channel_.setMethodCallHandler({});
  if (tray_) {
    tray_->hide();
    tray_->setContextMenu(nullptr);
  }
  tray_.reset();
  menu_.reset();
}

void DesktopIntegration::watchScreens() {
  // A change of the displays or of their DPI may change how the app should draw.
  auto follow = [this](QScreen* screen) {
    connect(screen, &QScreen::logicalDotsPerInchChanged, this, [this] { invoke(kCallThemeChanged); });
    connect(screen, &QScreen::geometryChanged, this, [this] { invoke(kCallThemeChanged); });
  };
  for (QScreen* s : QGuiApplication::screens()) follow(s);
  connect(qApp, &QGuiApplication::screenAdded, this, [this, follow](QScreen* s) {
    follow(s);
    invoke(kCallThemeChanged);
  });
  connect(qApp, &QGuiApplication::screenRemoved, this, [this] { invoke(kCallThemeChanged); });
}

void DesktopIntegration::invoke(const char* method, const EncodableValue& arguments) {
  channel_.invokeMethod(method, arguments);
}

bool DesktopIntegration::windowIsShown() const {
  return window_ && window_->isVisible() && !(window_->windowStates() & Qt::WindowMinimized);
}

void DesktopIntegration::notifyWindowShown() {
  const bool shown = windowIsShown();
  if (shown_.Notify(shown)) invoke(kCallWindowShownChanged, ShownArgument(shown));
}

bool DesktopIntegration::closeRequested() {
  if (closeToTray_ && !quitting_ && window_) {
    window_->hide();
    return false;
  }
  return true;
}

void DesktopIntegration::showMainWindow() {
  if (!window_) return;
  trace("show main window");
  if (window_->windowStates() & Qt::WindowMinimized)
    window_->setWindowStates(window_->windowStates() & ~Qt::WindowMinimized);
  window_->show();
  window_->raise();
  window_->requestActivate();
}

void DesktopIntegration::notifyAboutToQuit() { invoke(kCallAboutToQuit); }

void DesktopIntegration::notifyAboutToQuitThen(std::function<void()> done, int waitMs) {
  auto once = std::make_shared<std::function<void()>>(std::move(done));
  auto finish = [once] {
    if (!*once) return;
    auto f = std::move(*once);
    *once = nullptr;
    f();
  };
  QTimer::singleShot(waitMs, this, finish);
  channel_.invokeMethod(kCallAboutToQuit, {}, [finish](MethodResponse) { finish(); });
}

void DesktopIntegration::setTrayVisible(bool visible) {
  if (visible == trayShown_) return;
  trayShown_ = visible;
  tray_->setVisible(visible);
}

void DesktopIntegration::rebuildMenu() {
  menu_->clear();
  const auto entries = TrayMenuEntries(menuItems_);
  for (size_t i = 0; i < entries.size(); ++i) {
    const TrayMenuItem& item = entries[i];
    if (item.separator) {
      menu_->addSeparator();
      continue;
    }
    QAction* action = menu_->addAction(menuLabel(item.label));
    action->setEnabled(item.enabled);
    if (item.hasChecked) {
      action->setCheckable(true);
      action->setChecked(item.checked);
    }
    const int command = kTrayMenuFirstCommand + static_cast<int>(i);
    // Queued: the menu closes before the choice is carried out, as after a popup returns.
    connect(
        action, &QAction::triggered, this, [this, command] { onMenuCommand(command); }, Qt::QueuedConnection);
  }
}

void DesktopIntegration::onMenuCommand(int command) {
  const auto id = TrayMenuChoice(menuItems_, command);
  if (!id) return;
  if (TrayMenuTargetFor(*id) == TrayMenuTarget::ShowWindow) {
    showMainWindow();
    return;
  }
  invoke(kCallMenu, IdArgument(*id));
}

QString DesktopIntegration::trayToolTip() const { return tray_->toolTip(); }

// ---------------------------------------------------------------------------------------
// App-to-host methods

InterfaceTable DesktopIntegration::ReadInterfaces() { return interfaces_.read(); }

int32_t DesktopIntegration::TrayIconSize() { return std::max(1, qRound(16 * systemScale(screenOf(window_)))); }

bool DesktopIntegration::IsLightTaskbar() { return colorScheme_->light(); }

void DesktopIntegration::SetTray(bool visible) { setTrayVisible(visible); }

void DesktopIntegration::SetTrayIcon(int32_t size, const ByteList& rgba) {
  if (!HasRgbaPixels(rgba, size, size)) return;
  QImage image(rgba.data(), size, size, size * 4, QImage::Format_RGBA8888);
  QImage copy = image.copy();
  if (copy.isNull()) return;
  customImage_ = copy;
  customIcon_ = QIcon(QPixmap::fromImage(copy));
  showingCustom_ = true;
  tray_->setIcon(customIcon_);
}

void DesktopIntegration::SetTrayAppIcon() {
  showingCustom_ = false;
  tray_->setIcon(appIcon_);
}

bool DesktopIntegration::WindowShown() {
  const bool shown = windowIsShown();
  shown_.Answered(shown);
  return shown;
}

TaskbarFacts DesktopIntegration::MeasureTaskbar() {
  QScreen* screen = screenOf(window_);
  TaskbarFacts facts;
  if (screen) {
    // The thickest strip that panels keep from windows, in device pixels.
    const QRect all = screen->geometry(), free = screen->availableGeometry();
    const int strip = std::max({free.top() - all.top(), all.bottom() - free.bottom(), free.left() - all.left(),
                                all.right() - free.right(), 0});
    facts.height = qRound(strip * screen->devicePixelRatio());
  }
  facts.scale = systemScale(screen);
  return facts;
}

// No taskbar to put a meter in here: never created, frames have nowhere to go.
void DesktopIntegration::SetTaskbarMeter(bool) {}
void DesktopIntegration::SetTaskbarFrame(int32_t, int32_t, const ByteList&) {}

ByteList DesktopIntegration::AppIconPixels(int32_t size) { return AppIconRgba(size); }

void DesktopIntegration::SetTrayText(const std::string& tooltip) { tray_->setToolTip(cutTooltip(tooltip)); }

void DesktopIntegration::SetTrayMenu(std::vector<TrayMenuItem> items) {
  menuItems_ = std::move(items);
  rebuildMenu();
}

void DesktopIntegration::HideMainWindow() {
  if (window_) window_->hide();
}

void DesktopIntegration::SetCloseToTray(bool enabled) { closeToTray_ = enabled; }

void DesktopIntegration::Quit() {
  quitting_ = true;
  setTrayVisible(false);
}

void DesktopIntegration::CloseMainWindow() {
  // Queued as well: the close goes through the engine, which may let the app confirm.
  QPointer<QWindow> window = window_;
  QMetaObject::invokeMethod(
      this,
      [window] {
        if (!window) return;
        window->create();  // a window never shown has no platform window to close yet
        window->close();
      },
      Qt::QueuedConnection);
}

// No share sheet on this desktop: the app falls back to its own ways.
bool DesktopIntegration::Share(const std::string&, const std::string&, const std::string&) { return false; }

bool DesktopIntegration::PutImageOnClipboard(const ByteList* given, const ByteList& rgba, int32_t width,
                                             int32_t height) {
  const auto bmp = MakeBmpFile(rgba, width, height);
  if (!bmp) return false;

  QByteArray png;
  if (given && !given->empty()) {
    png = QByteArray(reinterpret_cast<const char*>(given->data()), static_cast<qsizetype>(given->size()));
  } else {
    // Most Linux programs paste only PNG: make one from the pixels when the app sent none.
    QImage image(rgba.data(), width, height, width * 4, QImage::Format_RGBA8888);
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
  }
  auto* mime = new QMimeData();
  mime->setData(QStringLiteral("image/bmp"),
                QByteArray(reinterpret_cast<const char*>(bmp->data()), static_cast<qsizetype>(bmp->size())));
  if (!png.isEmpty()) mime->setData(QStringLiteral("image/png"), png);
  QClipboard* clipboard = QGuiApplication::clipboard();
  clipboard->setMimeData(mime);
  // The data is ours only while this process owns the clipboard.
  return clipboard->mimeData() == mime;
}

std::optional<std::string> DesktopIntegration::AskSavePath(const std::string& name) {
  QFileDialog dialog(nullptr, QStringLiteral("Save image"));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  const QString filter = QStringLiteral("PNG image (*.png)");
  dialog.setNameFilter(filter);
  dialog.selectNameFilter(filter);
  dialog.setDefaultSuffix(QStringLiteral("png"));
  // The dialog would ask about the name as typed, but "card.jpg" is written as "card.jpg.png":
  // the question is asked below, for the name that will be written.
  dialog.setOption(QFileDialog::DontConfirmOverwrite);
  const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
  if (!pictures.isEmpty() && QFileInfo(pictures).isDir()) dialog.setDirectory(pictures);
  // Only a file name is proposed: folders in it would move the dialog elsewhere.
  const QString proposed = QFileInfo(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()))).fileName();
  if (!proposed.isEmpty()) dialog.selectFile(proposed);
  if (window_ && window_->isVisible()) {
    dialog.winId();
    if (QWindow* handle = dialog.windowHandle()) handle->setTransientParent(window_);
  }
  for (;;) {
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty() || files.first().isEmpty()) return std::nullopt;
    const QString written = QString::fromStdU16String(PngPathFor(files.first().toStdU16String()));
    if (!QFileInfo::exists(written)) return written.toStdString();
    QMessageBox question(
        QMessageBox::Warning, QStringLiteral("Confirm Save As"),
        QStringLiteral("%1 already exists.\nDo you want to replace it?").arg(QFileInfo(written).fileName()),
        QMessageBox::Yes | QMessageBox::No, &dialog);
    question.setObjectName(QStringLiteral("replace-question"));
    question.setDefaultButton(QMessageBox::No);
    if (question.exec() == QMessageBox::Yes) return written.toStdString();
    // "No" goes back to the dialog, as the system's own question does.
  }
}

bool DesktopIntegration::TrayAvailable() { return trayPresence_->available(); }

bool DesktopIntegration::LaunchesAtLogin() {
  return LaunchAtLogin(options_.autostartDir, options_.programPath).IsEnabled();
}

bool DesktopIntegration::SetLaunchesAtLogin(bool enabled) {
  return LaunchAtLogin(options_.autostartDir, options_.programPath).Set(enabled);
}

}  // namespace vlm::host
