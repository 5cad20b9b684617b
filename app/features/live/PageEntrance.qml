import QtQuick
import Velmora

// A block's entrance on a page: the first time its target shows, it waits order × 70 ms, then
// fades in over 450 ms while rising from 12 % of its own height below. Later changes do not
// replay it. While it plays it counts in the nearest item above that keeps a count of
// entrances (the page stack's page holder), so the page's first settled frame follows it.
Item {
    id: entrance
    property Item target: parent
    property int order: 0
    property real t: 0
    property bool played: false
    property var counter: null
    visible: false
    width: 0
    height: 0

    Translate { id: shift; y: (1 - entrance.t) * 0.12 * (entrance.target ? entrance.target.height : 0) }

    SequentialAnimation {
        id: run
        PauseAnimation { duration: entrance.order * 70 }
        NumberAnimation { target: entrance; property: "t"; from: 0; to: 1; duration: 450; easing.type: Easing.OutCubic }
        onRunningChanged: if (!running) entrance.uncount()
    }

    function countIn() {
        for (let p = entrance.parent; p; p = p.parent) {
            if (p.hasOwnProperty("entrancesRunning")) {
                counter = p
                counter.entrancesRunning += 1
                return
            }
        }
    }

    function uncount() {
        if (!counter) return
        counter.entrancesRunning -= 1
        counter = null
    }

    function play() {
        if (played || !target || !target.visible) return
        played = true
        countIn()
        run.start()
    }

    Connections {
        target: entrance.target
        function onVisibleChanged() { entrance.play() }
    }

    Component.onDestruction: uncount()

    Component.onCompleted: {
        if (!target) return
        target.opacity = Qt.binding(function() { return entrance.t })
        // A list property takes a JS array; qmllint 6.4 reports every list property as
        // read-only.
        target.transform = [shift] // qmllint disable property
        if (target.visible) play()
    }
}
