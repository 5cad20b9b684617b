pragma ComponentBehavior: Bound
import QtQuick
import Velmora

// Three dots for latency, download and upload: the running one long, the ones to come grey.
Row {
    id: dots
    property int phase: 0
    spacing: 5
    Repeater {
        model: [Theme.ping, Theme.download, Theme.upload]
        delegate: Rectangle {
            required property int index
            required property color modelData
            readonly property int own: index + 1
            width: dots.phase === own ? 18 : 7
            height: 7
            radius: 3.5
            color: dots.phase >= own ? modelData
                                     : Qt.rgba(Theme.onSurface.r, Theme.onSurface.g, Theme.onSurface.b, 0.15)
            Behavior on width { NumberAnimation { duration: Theme.stateChangeMs; easing.type: Easing.OutCubic } }
            Behavior on color { ColorAnimation { duration: Theme.stateChangeMs } }
        }
    }
}
