import QtQuick
import Velmora

// The keyboard focus ring: a 2.5 wide outline in the text colour, `outset` outside its parent
// on every side, shown while `shown` (a control's visualFocus: focus that came from the
// keyboard). It lets pointer events through.
Rectangle {
    property bool shown: false
    property real outset: 3
    // The parent's corner radius; the ring follows it, `outset` further out.
    property real cornerRadius: 12
    objectName: "focus-ring"
    anchors.fill: parent
    anchors.margins: -outset
    radius: cornerRadius + outset
    visible: shown
    color: "transparent"
    border.width: 2.5
    border.color: Theme.onSurface
    enabled: false
}
