import QtQuick
import Velmora

// The speed test's ring: progress arc, 60 gauge ticks, the idle comet and a centre element.
Item {
    id: ring
    property real progress: 0
    property real gauge: 0
    property var colors: [Theme.download, Theme.accent2]
    property bool idle: false
    property bool failed: false
    property Item center: null
    implicitWidth: 240
    implicitHeight: 240
    readonly property real side: Math.min(width, height)
    readonly property color first: failed ? Theme.error : colors[0]
    readonly property color last: failed ? Theme.error : colors[colors.length - 1]

    SpeedRingPainter {
        id: painter
        objectName: "speed-ring"
        anchors.centerIn: parent
        // Room for the glow around the ring, outside the ring's own square.
        width: ring.side * (1 + 2 * painter.glowRoom)
        height: width
        progress: Math.max(0, Math.min(1, ring.progress))
        gauge: Math.max(0, Math.min(1, ring.gauge))
        firstColor: ring.first
        lastColor: ring.last
        textColor: Theme.onSurface
        Behavior on progress { NumberAnimation { duration: Theme.popInMs; easing.type: Easing.OutCubic } }
        Behavior on gauge { NumberAnimation { duration: 420; easing.type: Easing.OutCubic } }
        Behavior on firstColor { ColorAnimation { duration: 450 } }
    }
    Loader {
        anchors.centerIn: parent
        width: ring.side
        height: ring.side
        active: ring.idle
        // The orbit is a component made in this file's context; qmllint 6.4 reports any id read
        // across a component's edge (it has no way to declare the binding sound).
        sourceComponent: AmbientMotion {
            Orbit { objectName: "speed-orbit"; anchors.fill: parent; color: painter.firstColor } // qmllint disable unqualified
        }
    }
    Item {
        id: centerHolder
        anchors.centerIn: parent
        width: ring.side * 0.66
        height: ring.side * 0.66
    }
    onCenterChanged: if (center) { center.parent = centerHolder; center.anchors.centerIn = centerHolder }
}
