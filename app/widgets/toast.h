#pragma once
// The one short message at the bottom of the window: shown for 4 seconds; a new one first
// hides the one that is showing.
#include <QObject>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

namespace vlm::app {

class Toasts : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON
  Q_PROPERTY(QString text READ text NOTIFY changed)
  Q_PROPERTY(bool showing READ showing NOTIFY changed)
  Q_PROPERTY(int serial READ serial NOTIFY changed)
  Q_PROPERTY(QString action READ action NOTIFY changed)
 public:
  static constexpr int kShowMs = 4000;
  // The window's one message line. Process-wide because QML's singleton (create) and the C++
  // callers that report a failure must show the same one.
  static Toasts& instance();
  static Toasts* create(QQmlEngine*, QJSEngine*);

  QString text() const { return text_; }
  bool showing() const { return showing_; }
  // Increases with every message, so the view can restart its entrance.
  int serial() const { return serial_; }
  // The label of the message's one action ("Undo"), empty when it has none.
  QString action() const { return action_; }
  int remainingMs() const { return timer_.isActive() ? timer_.remainingTime() : 0; }

  Q_INVOKABLE void show(const QString& text);
  Q_INVOKABLE void hide();
  // A message with an action; pressing it emits actionTriggered with this message's serial.
  Q_INVOKABLE int showWithAction(const QString& text, const QString& action);
  Q_INVOKABLE void triggerAction();

 Q_SIGNALS:
  void changed();
  void hidden(const QString& text);
  void actionTriggered(int serial);

 private:
  Toasts();
  QString text_;
  QString action_;
  bool showing_ = false;
  int serial_ = 0;
  QTimer timer_;
};

}  // namespace vlm::app
