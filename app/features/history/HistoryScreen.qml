import QtQuick
import QtQuick.Controls.Basic
import Velmora

// The history page: every saved result, newest first, under their averages. Narrow windows
// get a list with swipe-to-delete and details in a bottom sheet; roomy ones a list without
// swipe, and two panes (list and details) where the body holds two columns.
Item {
    id: page
    property string title: "History"

    readonly property HistoryController history: App.history
    readonly property SettingsController settings: App.settings
    readonly property int unit: settings ? settings.testUnit : 0
    readonly property int count: history ? history.count : 0
    readonly property bool loaded: history ? history.loaded : false
    readonly property bool empty: loaded && count === 0

    // The result chosen in the two-pane presentation; null: none chosen.
    property var selectedId: null
    // The result a "Test deleted" message can still bring back.
    property var pendingUndo: null
    // Rows made after the first moments of the page come in without their entry animation.
    // Those moments are counted from the page's first showing: the shell may make it hidden.
    property bool entryOver: false
    property bool shownOnce: false
    onVisibleChanged: if (visible) shownOnce = true
    Component.onCompleted: if (visible) shownOnce = true
    Timer { interval: Theme.historyEntryWindowMs; running: page.shownOnce; onTriggered: page.entryOver = true }

    readonly property real windowWidth: Window.window ? Window.width : width
    readonly property real windowHeight: Window.window ? Window.height : height
    readonly property bool roomy: LayoutRules.isRoomyLayout(windowWidth, windowHeight)
    readonly property var pad: LayoutRules.pagePadding(windowWidth, windowHeight)
    readonly property real bodyWidth: Math.max(0, width - pad.left - pad.right)
    readonly property bool twoPanes: roomy && LayoutRules.fitsTwoColumns(bodyWidth, TextFit.platformScale)
    readonly property string presentation: !roomy ? "narrow" : (twoPanes ? "panes" : "list")

    // Looked up again on every change of the history (which `count` announces).
    readonly property var shownResult: history && history.count > 0 ? history.resultOrNewest(selectedId ?? -1) : null

    // Made when first needed: most visits open neither.
    property HistorySheet sheet: null
    property HistoryRowMenu rowMenu: null

    // ---- Actions ----------------------------------------------------------------------

    function remove(result) {
        HistoryPage.remove(page.history, result)
        page.selectedId = null
        offerUndo(result)
    }

    function offerUndo(result) {
        const serial = Toasts.showWithAction("Test deleted", "Undo")
        page.pendingUndo = { serial: serial, result: result }
    }

    // Ctrl+Z is the keyboard's way to the message's "Undo" while it shows.
    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_Z && event.modifiers === Qt.ControlModifier && page.pendingUndo !== null
                && Toasts.showing && Toasts.serial === page.pendingUndo.serial) {
            Toasts.triggerAction()
            event.accepted = true
        }
    }

    Connections {
        target: Toasts
        function onActionTriggered(serial) {
            const p = page.pendingUndo
            if (!p || p.serial !== serial) return
            page.pendingUndo = null
            HistoryPage.restore(page.history, p.result)
        }
    }

    function confirmClear() {
        const n = page.count
        AppDialogs.showConfirmDialog(page, "Clear all history?",
            "This permanently deletes " + n + " saved " + (n === 1 ? "test" : "tests") + " from this device.",
            "Clear history", "trash-2", true).then(function(confirmed) {
            if (confirmed === true) HistoryPage.clear(page.history)
        })
    }

    function copy(result, row, use24) {
        ResultText.copy(ResultText.asText(result, page.unit, use24))
        if (!rowAlive(row)) return
        Toasts.hide()
        Toasts.show("Result copied")
    }

    function rowAlive(row) {
        try {
            return !!row && !!row.Window.window
        } catch (e) {
            return false
        }
    }

    function showDetails(result) {
        if (!page.sheet) page.sheet = sheetComponent.createObject(page) as HistorySheet
        page.sheet.show(result)
    }

    function openMenu(row, result, x, y) {
        if (page.presentation === "panes") page.selectedId = result.id
        if (!page.rowMenu) page.rowMenu = menuComponent.createObject(page) as HistoryRowMenu
        page.rowMenu.show(row, result, x, y)
    }

    // A choice on the row menu, carried out only while its row is still on screen.
    function menuChosen(value, row, result) {
        if (!rowAlive(row)) return
        if (value === "copy") page.copy(result, row, page.rowMenu.use24)
        else if (value === "share") AppDialogs.showShareResult(row, result, page.unit)
        else if (value === "delete") page.remove(result)
    }

    Component { id: sheetComponent; HistorySheet {} }
    Binding { target: page.sheet; property: "unit"; value: page.unit; when: page.sheet !== null }
    Binding { target: page.sheet; property: "areaWidth"; value: page.windowWidth; when: page.sheet !== null }
    Binding { target: page.sheet; property: "areaHeight"; value: page.windowHeight; when: page.sheet !== null }
    Component { id: menuComponent; HistoryRowMenu {} }
    Connections {
        target: page.rowMenu
        function onChosen(value, row, result) { page.menuChosen(value, row, result) }
    }

    // ---- Layout -----------------------------------------------------------------------

    Item {
        id: frame
        x: page.pad.left
        y: page.pad.top
        width: page.bodyWidth
        height: page.height - y

        Item {
            id: header
            width: parent.width
            height: Math.max(titleText.implicitHeight, clearButton.height, clearIcon.height)
            WordWrapText {
                id: titleText
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - (page.count > 0 ? (page.roomy ? clearButton.width : clearIcon.width) + 12 : 0)
                text: "History"
                style: TextFit.styled(Theme.headlineMedium, { weight: Font.ExtraBold })
                Accessible.ignored: true
                PageHeading { text: parent.text }
            }
            ResultButton {
                id: clearButton
                objectName: "history-clear"
                visible: page.roomy && page.count > 0
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                kind: "text"
                iconName: "trash-2"
                text: "Clear history"
                onClicked: page.confirmClear()
            }
            RoundButton {
                id: clearIcon
                objectName: "history-clear-icon"
                visible: !page.roomy && page.count > 0
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                width: 44
                height: 44
                flat: true
                Accessible.name: "Clear history"
                AppToolTip { shown: clearIcon.hovered; text: "Clear history" }
                contentItem: AppIcon { icon: "trash-2"; size: 22; color: Theme.onSurfaceVariant }
                onClicked: page.confirmClear()
            }
        }

        Item {
            id: bodyArea
            anchors.top: header.bottom
            anchors.topMargin: 12
            width: parent.width
            height: parent.height - header.height - 12

            Loader {
                anchors.fill: parent
                active: page.empty
                sourceComponent: HistoryEmpty {}
            }

            Row {
                id: panes
                anchors.fill: parent
                visible: !page.empty
                spacing: page.twoPanes ? LayoutRules.historyPaneGap : 0
                readonly property real listWidth: page.twoPanes
                    ? (width - spacing) * LayoutRules.historyListParts / (LayoutRules.historyListParts + LayoutRules.historyDetailParts)
                    : width

                HistoryList {
                    id: list
                    width: panes.listWidth
                    height: parent.height
                    model: page.history ? page.history.results : null
                    header: HistoryListHeader {}
                    unit: page.unit
                    swipeable: page.presentation === "narrow"
                    entering: page.presentation === "narrow" && page.shownOnce && !page.entryOver
                    selectable: page.presentation === "panes"
                    shownId: page.shownResult !== null ? page.shownResult.id : null
                    onRowTapped: (result) => {
                        if (page.presentation === "panes") page.selectedId = result.id
                        else page.showDetails(result)
                    }
                    onRowMenuRequested: (row, result, x, y) => page.openMenu(row, result, x, y)
                    onRowDeleteRequested: (result) => page.remove(result)
                    onFocusLeftEmpty: page.forceActiveFocus()
                    // A swipe deletes without touching the selection.
                    onRowSwipedAway: (result) => {
                        HistoryPage.remove(page.history, result)
                        page.offerUndo(result)
                    }
                }

                // Only in the two-pane presentation.
                Loader {
                    id: paneLoader
                    active: page.twoPanes
                    width: parent.width - list.width - parent.spacing
                    sourceComponent: HistoryDetailPane {}
                }
            }
            readonly property HistoryDetailPane pane: paneLoader.item as HistoryDetailPane
            Binding { target: bodyArea.pane; property: "result"; value: page.shownResult; when: bodyArea.pane !== null }
            Binding { target: bodyArea.pane; property: "unit"; value: page.unit; when: bodyArea.pane !== null }
            Binding { target: bodyArea.pane; property: "maxHeight"; value: bodyArea.height - 24; when: bodyArea.pane !== null }
            Connections {
                target: bodyArea.pane
                function onDeleteRequested() { if (page.shownResult) page.remove(page.shownResult) }
            }
        }
    }
}
