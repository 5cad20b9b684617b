import QtQuick
import Velmora

// A block's entrance on a page: the first time its target shows, it waits order × 70 ms, then
// fades in over 450 ms while rising from 12 % of its own height below. Later changes do not
// replay it. While it plays it counts in every item above that keeps a count of entrances (the
// page, the page stack's page holder), so that what waits for the page to settle follows it.
Item {
    id: entrance
    property Item target: parent
    property int order: 0
    property real t: 0
    property bool played: false
    property var counters: []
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
        const found = []
        for (let p = entrance.parent; p; p = p.parent) {
            if (p.hasOwnProperty("entrancesRunning")) found.push(p)
        }
        counters = found
        for (const c of found) c.entrancesRunning += 1
    }

    function uncount() {
        const held = counters
        counters = []
        for (const c of held) {
            if (c) c.entrancesRunning -= 1
        }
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
