import QtQuick
import Velmora

// The root: the page background in the current theme and the navigation shell. The theme
// animates its own colours, so the background changes in step with everything else. The
// window clears to that colour: a rectangle over the whole window would be shaded again in
// every frame of a moving chart.
Item {
    id: root
    objectName: "app-root"

    Binding {
        target: root.Window.window
        property: "color"
        value: Theme.pageBackground
    }

    // Sized by bindings, not anchors: anchors take hold only when the shell completes, after
    // its children, which would first build the layout of a zero-sized window.
    HomeShell {
        id: shell
        width: root.width
        height: root.height
    }
}
