pragma ComponentBehavior: Bound
import QtQuick
import Velmora

// The page stack: a page is built the first time it is selected, or before that in the
// background once the window has drawn its first frame, and kept alive from then on; only the
// selected one is painted and animates; a switch fades the stack in while it slides up by 2 %
// of its height (320 ms, ease-out cubic).
Item {
    id: stack
    property int currentIndex: 0
    property var destinations: []
    property var visited: [false, false, false, false, false]
    property real t: 1
    // The index whose fade has begun (set after the fade restarts, so that a page never counts
    // as settled in the moment before its fade).
    property int shownIndex: -1
    // The shown page's label once it is built, faded in and its entrances have played; ""
    // until then. The engine traces each page's first frame from it.
    property string settledPage: ""

    opacity: t
    transform: Translate { y: (1 - stack.t) * 0.02 * stack.height }

    NumberAnimation {
        id: fadeIn
        target: stack
        property: "t"
        from: 0
        to: 1
        duration: 320
        easing.type: Easing.OutCubic
    }

    function labelOf(i) {
        return i >= 0 && i < destinations.length ? destinations[i].label : ""
    }

    function noteSettled(i, label) {
        if (i === shownIndex) settledPage = label
    }

    function markVisited(i) {
        if (i < 0 || i > 4 || visited[i]) return
        const v = visited.slice()
        v[i] = true
        visited = v
    }

    // Pages made ahead of their first visit, one at a time: each is incubated in the slices
    // between frames, so neither input nor the shown page waits for it. A page selected while
    // it is being made is finished at once.
    property bool prepareAhead: true
    property var prepared: [false, false, false, false, false]
    property bool preparing: false
    Connections {
        target: stack.preparing || !stack.prepareAhead ? null : stack.Window.window
        function onFrameSwapped() {
            stack.preparing = true
            prepareNext.start()
        }
    }
    Timer {
        id: prepareNext
        // A pause between pages leaves the loop a few quiet turns of its own.
        interval: 50
        onTriggered: {
            if (!stack.prepareAhead) return
            for (let i = 0; i < stack.prepared.length; ++i) {
                if (stack.visited[i] || stack.prepared[i]) continue
                const p = stack.prepared.slice()
                p[i] = true
                stack.prepared = p
                return
            }
            AppDialogs.prepare()
        }
    }

    // The built pages by index (null until made).
    property var built: [null, null, null, null, null]

    function page(i) {
        return i >= 0 && i < built.length ? built[i] : null
    }

    onCurrentIndexChanged: {
        settledPage = ""
        markVisited(currentIndex)
        fadeIn.restart()
        shownIndex = currentIndex
    }
    Component.onCompleted: {
        markVisited(currentIndex)
        shownIndex = currentIndex
    }

    Repeater {
        id: pages
        model: 5
        delegate: AnimationScope {
            id: holder
            required property int index
            objectName: "page-holder-" + index
            width: stack.width
            height: stack.height
            active: index === stack.currentIndex
            visible: index === stack.currentIndex
            // Entrances playing on the page (they count themselves in here).
            property int entrancesRunning: 0
            readonly property string settledLabel: index === stack.shownIndex && loader.status === Loader.Ready
                                                   && stack.t === 1 && entrancesRunning === 0
                                                   ? stack.labelOf(index) : ""
            onSettledLabelChanged: stack.noteSettled(index, settledLabel)
            Component.onCompleted: stack.noteSettled(index, settledLabel)
            Loader {
                id: loader
                anchors.fill: parent
                active: stack.visited[holder.index] || stack.prepared[holder.index]
                asynchronous: !stack.visited[holder.index]
                source: active ? App.pageUrl(holder.index) : ""
                onLoaded: {
                    const loadedPage = loader.item
                    loadedPage.objectName = loadedPage.objectName || ("page-" + stack.destinations[holder.index].label)
                    if (loadedPage.hasOwnProperty("title")) loadedPage.title = stack.destinations[holder.index].title
                    stack.built[holder.index] = loadedPage
                }
                onStatusChanged: if ((status === Loader.Ready || status === Loader.Error) && stack.preparing) prepareNext.start()
            }
        }
    }
}
