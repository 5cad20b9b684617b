import QtQuick
import Velmora

// The root: the page background in the current theme and the navigation shell.
Rectangle {
    id: root
    objectName: "app-root"
    color: Theme.pageBackground
    Behavior on color { ColorAnimation { duration: 450; easing.type: Easing.OutCubic } }

    HomeShell {
        id: shell
        anchors.fill: parent
    }
}
