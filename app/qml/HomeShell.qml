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

    function badgeFor(index, selectedDrawsBadge) {
        if (index === 1) return testRunning && currentIndex !== 1
        if (index === 4) return updateAvailable
        return false
    }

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

    Loader {
        id: sidebarLoader
        active: home.wide
        width: LayoutRules.sidebarWidth
        height: parent.height
        sourceComponent: ShellSidebar {
            shell: home
        }
    }

    Loader {
        id: railLoader
        active: home.rail
        height: parent.height
        sourceComponent: ShellRail {
            shell: home
        }
    }

    Item {
        id: pageArea
        objectName: "page-area"
        x: home.wide ? LayoutRules.sidebarWidth : (home.rail && railLoader.item ? railLoader.item.width : 0)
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

    Loader {
        id: bottomLoader
        active: home.bottomBar
        anchors.bottom: parent.bottom
        width: parent.width
        height: Theme.navBarHeight
        sourceComponent: ShellBottomNav {
            shell: home
        }
    }

    // In the popup layer, above an open dialog's dimmed and blurred backdrop: a message about
    // what the dialog did must stay readable.
    Toast {
        // Read again once the shell is in a window: the layer belongs to the window.
        parent: home.Window.window ? home.T.Overlay.overlay : home
        bottomMargin: home.bottomBar ? Theme.navBarHeight + 16 : 16
    }

    Component.onCompleted: forceActiveFocus()
}
