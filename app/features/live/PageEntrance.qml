import QtQuick
import Velmora

// A block's entrance on a page: the first time its target shows, it waits order × 70 ms, then
// fades in over 450 ms while rising from 12 % of its own height below. Later changes do not
// replay it.
Item {
    id: entrance
    property Item target: parent
    property int order: 0
    property real t: 0
    property bool played: false
    visible: false
    width: 0
    height: 0

    Translate { id: shift; y: (1 - entrance.t) * 0.12 * (entrance.target ? entrance.target.height : 0) }

    SequentialAnimation {
        id: run
        PauseAnimation { duration: entrance.order * 70 }
        NumberAnimation { target: entrance; property: "t"; from: 0; to: 1; duration: 450; easing.type: Easing.OutCubic }
    }

    function play() {
        if (played || !target || !target.visible) return
        played = true
        run.start()
    }

    Connections {
        target: entrance.target
        function onVisibleChanged() { entrance.play() }
    }

    Component.onCompleted: {
        if (!target) return
        target.opacity = Qt.binding(function() { return entrance.t })
        // A list property takes a JS array; qmllint 6.4 reports every list property as
        // read-only.
        target.transform = [shift] // qmllint disable property
        if (target.visible) play()
    }
}
