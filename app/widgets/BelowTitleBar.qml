import QtQuick
import Velmora

// Gives its child the window's insets below a custom title bar. The main window keeps the
// system's title bar, so the added height is 0 and the child is placed as it is.
Item {
    id: below
    readonly property real titleBarHeight: 0
    default property alias content: holder.data
    implicitWidth: holder.childrenRect.width
    implicitHeight: holder.childrenRect.height + titleBarHeight
    Item { id: holder; anchors.fill: parent; anchors.topMargin: below.titleBarHeight }
}
