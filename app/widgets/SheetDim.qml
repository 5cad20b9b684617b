import QtQuick

// The dim behind a modal bottom sheet (a Drawer's Overlay.modal). A bottom drawer sizes its dim
// to its own band of the window; this one reaches past that band over the whole window, the
// sidebar included. The drawer fades it in and out with its position.
Item {
    id: band
    Rectangle {
        objectName: "sheet-dim"
        x: -band.x
        y: -band.y
        width: band.parent ? band.parent.width : 0
        height: band.parent ? band.parent.height : 0
        color: Qt.rgba(0, 0, 0, 0.35)
    }
}
