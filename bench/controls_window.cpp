// The toolkit's own start-up floor: a 1120x760 window made by a QML engine from a page of stock
// Qt Quick Controls (a side list, labels, a switch, a scroll bar, a rounded card, a shape),
// importing the same modules the program's first page does. Like the program, it draws no shadow
// in its first frame: a blur's shader set-up alone adds about 60 ms here. No app library, no
// host, no data.
// It prints the program's trace line when its first frame reaches the screen, then quits; with
// --stay it stays open (a memory floor).
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>

#include <cstdio>
#include <cstring>

#include "first_frame_line.h"

namespace {

constexpr char kPage[] = R"(
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Shapes
import Qt5Compat.GraphicalEffects
Window {
    width: 1120; height: 760; visible: true; color: "#f4f5f8"
    Column {
        id: side
        width: 236; height: parent.height
        Repeater {
            model: ["Live", "Usage", "Speed test", "History", "Settings"]
            ItemDelegate { width: side.width; text: modelData; ToolTip.text: modelData }
        }
    }
    Flickable {
        x: 260; y: 24; width: parent.width - 284; height: parent.height - 48
        contentHeight: 900
        ScrollBar.vertical: ScrollBar {}
        Rectangle {
            id: card
            width: 400; height: 220; radius: 24; color: "white"; border.color: "#e3e5ea"
            Text { x: 24; y: 24; text: "12.4 MB/s"; font.pixelSize: 44; font.weight: Font.Bold }
            Text { x: 24; y: 90; text: "Download"; font.pixelSize: 15 }
            Switch { x: 24; y: 140; checked: true }
            Shape {
                x: 300; y: 120; width: 60; height: 60
                ShapePath { strokeWidth: 4; strokeColor: "#ff6d00"; fillColor: "transparent"
                    PathArc { x: 30; y: 60; radiusX: 30; radiusY: 30 } }
            }
        }
    }
}
)";

}  // namespace

int main(int argc, char** argv) {
  const bool stay = argc > 1 && std::strcmp(argv[1], "--stay") == 0;
  QGuiApplication app(argc, argv);
  QQmlApplicationEngine engine;
  QObject::connect(&engine, &QQmlApplicationEngine::objectCreated, &app, [stay](QObject* root, const QUrl&) {
    auto* window = qobject_cast<QQuickWindow*>(root);
    if (!window) {
      std::fprintf(stderr, "controls window: the page did not load\n");
      QCoreApplication::exit(1);
      return;
    }
    vlm::bench::traceFirstFrame(window, !stay);
  });
  engine.loadData(kPage);
  return app.exec();
}
