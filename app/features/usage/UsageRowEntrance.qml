pragma ComponentBehavior: Bound
import QtQuick

// A table line's entrance: it fades in over 250 ms after 18 ms per place above it (counted
// up to 20), the first time the line is made.
SequentialAnimation {
    id: entrance
    property Item line
    property int order: 0
    // False for a place that was filled before (a sort or a quiet reload rebuilds lines).
    property bool play: true
    PauseAnimation { duration: Math.min(20, entrance.order) * 18 }
    NumberAnimation { target: entrance.line; property: "opacity"; from: 0; to: 1; duration: 250 }
    Component.onCompleted: {
        if (!line || !play) return
        line.opacity = 0
        start()
    }
}
