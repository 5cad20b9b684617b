import QtQuick
import Velmora

// A 28 × 28 tinted circle whose arrow flows through it in the direction of traffic while
// `moving`, one arrow every 900 ms; at rest one still arrow shows.
Rectangle {
    id: arrow
    property string icon: "arrow-down"
    property color tint: Theme.download
    property bool moving: false
    readonly property alias motion: motion
    // Down for the download arrow, up for any other.
    readonly property real d: icon === "arrow-down" ? 18 : -18
    readonly property real v: motion.value

    width: 28
    height: 28
    radius: 14
    color: Qt.rgba(tint.r, tint.g, tint.b, 0.16)
    clip: true

    // Called for every live sample: the motion rules apply again.
    function update() { motion.update() }

    ArrowMotion {
        id: motion
        objectName: arrow.objectName !== "" ? arrow.objectName + "-motion" : ""
        moving: arrow.moving
    }
    AppIcon {
        icon: arrow.icon
        size: 16
        width: 16
        height: 16
        color: arrow.tint
        strokeWidth: 2.2
        x: (arrow.width - width) / 2
        y: (arrow.height - height) / 2 + arrow.v * arrow.d
        opacity: arrow.v < 0.5 ? 1 : 1 - (arrow.v - 0.5) * 2
    }
    AppIcon {
        icon: arrow.icon
        size: 16
        width: 16
        height: 16
        color: arrow.tint
        strokeWidth: 2.2
        visible: arrow.v > 0
        x: (arrow.width - width) / 2
        y: (arrow.height - height) / 2 + arrow.v * arrow.d - arrow.d
        opacity: Math.min(1, 2 * arrow.v)
    }
}
