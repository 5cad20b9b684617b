import QtQuick
import Velmora

// The root: the page background in the current theme and the navigation shell. The theme
// animates its own colours, so the background changes in step with everything else.
Rectangle {
    id: root
    objectName: "app-root"
    color: Theme.pageBackground

    HomeShell {
        id: shell
        anchors.fill: parent
    }
}
