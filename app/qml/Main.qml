import QtQuick
import Velmora

// The root: the page background in the current theme and the navigation shell. The theme
// animates its own colours, so the background changes in step with everything else.
Rectangle {
    id: root
    objectName: "app-root"
    color: Theme.pageBackground

    // Sized by bindings, not anchors: anchors take hold only when the shell completes, after
    // its children, which would first build the layout of a zero-sized window.
    HomeShell {
        id: shell
        width: root.width
        height: root.height
    }
}
