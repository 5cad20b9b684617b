pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Templates as T
import Velmora

// The app's home: five pages behind a sidebar (wide windows), a rail (middle widths) or a
// bottom bar (narrow), with keyboard shortcuts, attention dots and the boot sequence.
FocusScope {
    id: home
    objectName: "home-shell"
    focus: true

    readonly property var destinations: [
        { label: "Live", title: "Live Meter", icon: "square-activity" },
        { label: "Test", title: "Speed Test", icon: "gauge" },
        { label: "Usage", title: "Data Usage", icon: "chart-pie" },
        { label: "History", title: "History", icon: "history" },
        { label: "Settings", title: "Settings", icon: "settings" }
    ]
    property int currentIndex: App.initialPage

    // Layout: the window's own size decides (the shell fills the window).
    readonly property bool wide: LayoutRules.isWideLayout(width, height)
    readonly property bool rail: LayoutRules.usesNavRail(width, height)
    readonly property bool bottomBar: !wide && !rail

    // Watched values.
    readonly property SpeedTestController testController: App.speedTest
    readonly property bool testRunning: {
        const s = home.testController
        if (!s) return false
        const p = s.phase
        return p === 1 || p === 2 || p === 3
    }
    readonly property UpdateChecker updateChecker: App.updates
    readonly property bool updateAvailable: updateChecker ? updateChecker.updateAvailable : false

    // A dot on the test destination while a test runs elsewhere, on settings while an
    // update waits.
    readonly property var badges: [false, testRunning && currentIndex !== 1, false, false, updateAvailable]

    function select(index) {
        if (index < 0 || index > 4) return
        currentIndex = index
    }

    function runTest() {
        select(1)
        if (App.testBusy()) return
        const page = stack.page(1)
        if (page && typeof page.start === "function") page.start(page)
    }

    Keys.onPressed: (event) => {
        // Exactly Ctrl (or the Windows key); keypad digits count the same as the top row.
        const mods = event.modifiers & ~Qt.KeypadModifier
        if (mods !== Qt.ControlModifier && mods !== Qt.MetaModifier) return
        if (event.key >= Qt.Key_1 && event.key <= Qt.Key_5) {
            select(event.key - Qt.Key_1)
            event.accepted = true
        } else if (event.key === Qt.Key_R) {
            runTest()
            event.accepted = true
        }
    }

    // Each navigation element exists only while its layout is the one shown: a repeater of
    // one or none (a Loader's component may not read this file's ids).
    Repeater {
        model: home.wide ? 1 : 0
        delegate: ShellSidebar {
            height: home.height
            destinations: home.destinations
            currentIndex: home.currentIndex
            badges: home.badges
            onChosen: (index) => home.select(index)
        }
    }

    Repeater {
        model: home.rail ? 1 : 0
        delegate: ShellRail {
            height: home.height
            destinations: home.destinations
            currentIndex: home.currentIndex
            badges: home.badges
            onChosen: (index) => home.select(index)
        }
    }

    Item {
        id: pageArea
        objectName: "page-area"
        x: home.wide ? LayoutRules.sidebarWidth : (home.rail ? LayoutRules.railWidth : 0)
        width: parent.width - x
        height: parent.height - (home.bottomBar ? Theme.navBarHeight : 0)

        // Animations run only while the main window is shown.
        AnimationScope {
            id: windowGate
            objectName: "window-gate"
            anchors.fill: parent
            active: App.windowShown

            FadeIndexedStack {
                id: stack
                objectName: "page-stack"
                width: home.wide ? Math.min(LayoutRules.pageMaxWidth, parent.width) : parent.width
                height: parent.height
                anchors.horizontalCenter: parent.horizontalCenter
                currentIndex: home.currentIndex
                destinations: home.destinations
            }
        }
    }

    Repeater {
        model: home.bottomBar ? 1 : 0
        delegate: ShellBottomNav {
            y: home.height - height
            width: home.width
            destinations: home.destinations
            currentIndex: home.currentIndex
            badges: home.badges
            windowWidth: home.Window.window ? home.Window.window.width : home.width
            onChosen: (index) => home.select(index)
        }
    }

    // In the popup layer, above an open dialog's dimmed and blurred backdrop: a message about
    // what the dialog did must stay readable.
    Toast {
        // Read again once the shell is in a window: the layer belongs to the window.
        parent: home.Window.window ? home.T.Overlay.overlay as Item : home
        bottomMargin: home.bottomBar ? Theme.navBarHeight + 16 : 16
    }

    Component.onCompleted: forceActiveFocus()
}
