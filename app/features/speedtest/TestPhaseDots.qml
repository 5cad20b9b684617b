pragma ComponentBehavior: Bound
import QtQuick
import Velmora

// Three dots for latency, download and upload: the running one long, the ones to come grey.
Row {
    id: dots
    property int phase: TestPhase.Idle
    spacing: 5
    Repeater {
        model: [{ phase: TestPhase.Latency, tone: Theme.ping }, { phase: TestPhase.Download, tone: Theme.download },
                { phase: TestPhase.Upload, tone: Theme.upload }]
        delegate: Rectangle {
            required property var modelData
            width: dots.phase === modelData.phase ? 18 : 7
            height: 7
            radius: 3.5
            // The running phases come in the order of their values.
            color: dots.phase >= modelData.phase ? modelData.tone
                                                 : Qt.rgba(Theme.onSurface.r, Theme.onSurface.g, Theme.onSurface.b, 0.15)
            Behavior on width { NumberAnimation { duration: Theme.stateChangeMs; easing.type: Easing.OutCubic } }
            Behavior on color { ColorAnimation { duration: Theme.stateChangeMs } }
        }
    }
}
