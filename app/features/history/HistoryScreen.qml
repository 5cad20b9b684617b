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
    readonly property var items: history ? history.items : []
    readonly property bool loaded: history ? history.loaded : false
    readonly property bool empty: loaded && items.length === 0

    // The result chosen in the two-pane presentation; null: none chosen.
    property var selectedId: null
    // The result a "Test deleted" message can still bring back.
    property var pendingUndo: null
    // Rows made after the first moments of the page come in without their entry animation.
    property bool entryOver: false
    Timer { interval: 1200; running: true; onTriggered: page.entryOver = true }

    readonly property real windowWidth: Window.window ? Window.width : width
    readonly property real windowHeight: Window.window ? Window.height : height
    readonly property bool roomy: LayoutRules.isRoomyLayout(windowWidth, windowHeight)
    readonly property var pad: LayoutRules.pagePadding(windowWidth, windowHeight)
    readonly property real bodyWidth: Math.max(0, width - pad.left - pad.right)
    readonly property bool twoPanes: roomy && LayoutRules.fitsTwoColumns(bodyWidth, TextFit.platformScale)
    readonly property string presentation: !roomy ? "narrow" : (twoPanes ? "panes" : "list")

    readonly property var shownResult: {
        if (items.length === 0) return null
        if (selectedId !== null) {
            for (let i = 0; i < items.length; ++i) if (items[i].id === selectedId) return items[i]
        }
        return items[0]
    }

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
        const n = page.items.length
        AppDialogs.showConfirmDialog(page, "Clear all history?",
            "This permanently deletes " + n + " saved " + (n === 1 ? "test" : "tests") + " from this device.",
            "Clear history", "trash-2", true).then(function(confirmed) {
            if (confirmed === true) HistoryPage.clear(page.history)
        })
    }

    function copy(result, row) {
        ResultText.copy(ResultText.asText(result, page.unit, ResultText.use24Hour()))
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
        sheet.result = result
        sheet.open()
    }

    function openMenu(row, result, x, y) {
        if (page.presentation === "panes") page.selectedId = result.id
        rowMenu.row = row
        rowMenu.result = result
        rowMenu.popup(row, x, y)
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
                width: parent.width - (page.items.length > 0 ? (page.roomy ? clearButton.width : clearIcon.width) + 12 : 0)
                text: "History"
                style: TextFit.styled(Theme.headlineMedium, { weight: Font.ExtraBold })
                Accessible.role: Accessible.Heading
            }
            ResultButton {
                id: clearButton
                objectName: "history-clear"
                visible: page.roomy && page.items.length > 0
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
                visible: !page.roomy && page.items.length > 0
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                width: 44
                height: 44
                flat: true
                Accessible.name: "Clear history"
                ToolTip.visible: hovered
                ToolTip.text: "Clear history"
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

            HistoryEmpty {
                anchors.fill: parent
                visible: page.empty
            }

            Row {
                anchors.fill: parent
                visible: !page.empty
                spacing: page.twoPanes ? 16 : 0
                readonly property real listWidth: page.twoPanes ? (width - spacing) * 5 / 9 : width

                ListView {
                    id: list
                    objectName: "history-list"
                    width: parent.listWidth
                    height: parent.height
                    clip: true
                    spacing: 10
                    boundsBehavior: Flickable.StopAtBounds
                    model: page.empty ? [] : page.items
                    cacheBuffer: 200
                    // No current row: the list would otherwise scroll its header out of view.
                    currentIndex: -1
                    highlightFollowsCurrentItem: false
                    ScrollBar.vertical: ScrollBar {}
                    // The header grows after the list is made (its figures and fonts arrive
                    // later), and a list keeps its first row in place when that happens, which
                    // would leave the averages scrolled partly out at the top. Until the user
                    // scrolls, the list stays at its beginning.
                    property bool pinnedToTop: true
                    onMovementEnded: pinnedToTop = atYBeginning
                    function keepTop() { if (pinnedToTop) positionViewAtBeginning() }
                    header: Item {
                        objectName: "history-list-header"
                        width: list.width
                        height: averages.implicitHeight + 14
                        // Later: not while the list is still making its header and rows.
                        // Qt.callLater is a method; Qt 6.4's qmllint takes it for a value.
                        onHeightChanged: Qt.callLater(list.keepTop) // qmllint disable type
                        HistoryAverages {
                            id: averages
                            width: parent.width
                            history: page.history
                            unit: page.unit
                            property real t: page.presentation === "narrow" ? 0 : 1
                            opacity: t
                            transform: Translate { y: (1 - averages.t) * 0.15 * averages.height }
                            NumberAnimation on t { running: page.presentation === "narrow"; to: 1; duration: 400; easing.type: Easing.OutCubic }
                        }
                    }
                    footer: Item { width: 1; height: 24 }
                    delegate: HistoryRow {
                        id: entry
                        width: list.width
                        unit: page.unit
                        swipeable: page.presentation === "narrow"
                        animated: page.presentation === "narrow" && index < 10 && !page.entryOver
                        selected: page.presentation === "panes" && page.shownResult !== null && entry.result.id === page.shownResult.id
                        onTapped: {
                            if (page.presentation === "panes") page.selectedId = entry.result.id
                            else page.showDetails(entry.result)
                        }
                        onMenuRequested: (x, y) => page.openMenu(entry, entry.result, x, y)
                        onDeleteRequested: page.remove(entry.result)
                        // A swipe deletes without touching the selection.
                        onSwipedAway: {
                            HistoryPage.remove(page.history, entry.result)
                            page.offerUndo(entry.result)
                        }
                    }
                }

                GlassCard {
                    id: detailPane
                    objectName: "history-detail"
                    visible: page.twoPanes
                    width: parent.width - list.width - parent.spacing
                    height: Math.min(parent.height - 24, detailScroll.contentHeight + topPadding + bottomPadding)
                    padding: 20
                    Flickable {
                        id: detailScroll
                        anchors.fill: parent
                        clip: true
                        contentHeight: detailColumn.implicitHeight
                        boundsBehavior: Flickable.StopAtBounds
                        Column {
                            id: detailColumn
                            width: detailScroll.width
                            spacing: 8
                            Loader {
                                id: detailLoader
                                width: parent.width
                                active: page.twoPanes && page.shownResult !== null
                                // Keyed by the result: another result fades in.
                                readonly property var key: page.shownResult ? page.shownResult.id : null
                                onKeyChanged: if (active) detailFade.restart()
                                sourceComponent: ResultDetails {
                                    result: page.shownResult
                                    unit: page.unit
                                    selectable: true
                                }
                                NumberAnimation { id: detailFade; target: detailLoader; property: "opacity"; from: 0; to: 1; duration: 200 }
                            }
                            Row {
                                visible: page.shownResult !== null
                                anchors.right: parent.right
                                spacing: 8
                                HistoryShareButton {
                                    filled: false
                                    result: page.shownResult
                                    unit: page.unit
                                }
                                ResultButton {
                                    objectName: "history-detail-delete"
                                    kind: "text"
                                    iconName: "trash-2"
                                    text: "Delete this test"
                                    tone: Theme.error
                                    onClicked: if (page.shownResult) page.remove(page.shownResult)
                                }
                            }
                        }
                    }
                }
            }
        }
    }

    // One row with its menu triggers; swipe-to-delete in the narrow presentation. It says what
    // the user asked for; the page decides what that means in its presentation.
    component HistoryRow: Item {
        id: row
        required property var modelData
        required property int index
        readonly property var result: modelData
        property int unit: 0
        property bool swipeable: false
        property bool animated: false
        property bool selected: false
        signal tapped()
        signal menuRequested(real x, real y)
        signal deleteRequested()
        signal swipedAway()
        objectName: "history-" + (result && result.id !== null && result.id !== undefined ? result.id : "x" + index)
        height: tile.implicitHeight
        activeFocusOnTab: true
        Accessible.role: Accessible.ListItem
        Accessible.name: tile.netText + ", " + tile.whenText + ", download " + tile.downText + ", upload " + tile.upText + ", ping " + tile.pingText

        Keys.onPressed: (event) => {
            const ctrlEnter = (event.modifiers & Qt.ControlModifier) && (event.key === Qt.Key_Return || event.key === Qt.Key_Enter)
            const shiftF10 = (event.modifiers & Qt.ShiftModifier) && event.key === Qt.Key_F10
            if (event.key === Qt.Key_Menu || shiftF10 || ctrlEnter) {
                row.menuRequested(row.width / 2, row.height / 2)
                event.accepted = true
            } else if (event.key === Qt.Key_Delete || event.key === Qt.Key_Backspace) {
                row.deleteRequested()
                event.accepted = true
            } else if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Space) {
                row.tapped()
                event.accepted = true
            }
        }

        // Behind the row while it is swiped away.
        Rectangle {
            anchors.fill: parent
            visible: tile.x < 0
            radius: 24
            color: Theme.error
            AppIcon { anchors.right: parent.right; anchors.rightMargin: 24; anchors.verticalCenter: parent.verticalCenter; icon: "trash-2"; size: 22; color: Theme.onError }
        }

        HistoryTile {
            id: tile
            width: row.width
            result: row.result
            unit: row.unit
            selected: row.selected
            onTapped: row.tapped()
            property real enter: row.animated ? 0 : 1
            opacity: enter
            transform: Translate { x: (1 - tile.enter) * 0.06 * row.width }
            SequentialAnimation on enter {
                running: row.animated
                PauseAnimation { duration: row.index * 40 }
                NumberAnimation { from: 0; to: 1; duration: 350; easing.type: Easing.OutCubic }
            }
            Behavior on x { enabled: !swipe.active; NumberAnimation { duration: 200; easing.type: Easing.OutCubic } }

            DragHandler {
                id: swipe
                enabled: row.swipeable
                target: null
                xAxis.enabled: true
                yAxis.enabled: false
                property real startX: 0
                onActiveChanged: {
                    if (active) return
                    if (tile.x < -row.width * 0.4) {
                        tile.x = -row.width
                        gone.start()
                    } else {
                        tile.x = 0
                    }
                }
                onTranslationChanged: if (active) tile.x = Math.min(0, translation.x)
            }
        }
        // The swipe completed: delete without awaiting, offer undo, close the gap.
        SequentialAnimation {
            id: gone
            PauseAnimation { duration: 200 }
            ScriptAction {
                script: row.swipedAway()
            }
        }

        TapHandler {
            acceptedButtons: Qt.RightButton
            onTapped: (point) => row.menuRequested(point.position.x, point.position.y)
        }
    }

    Menu {
        id: rowMenu
        objectName: "history-menu"
        property Item row: null
        property var result: null
        onAboutToShow: use24 = ResultText.use24Hour()
        property bool use24: false
        MenuItem {
            objectName: "history-menu-copy"
            text: "Copy result"
            height: 36
            onTriggered: if (page.rowAlive(rowMenu.row)) page.copy(rowMenu.result, rowMenu.row)
        }
        MenuItem {
            objectName: "history-menu-share"
            text: "Share result\u2026"
            height: 36
            onTriggered: if (page.rowAlive(rowMenu.row)) AppDialogs.showShareResult(rowMenu.row, rowMenu.result, page.unit)
        }
        MenuSeparator { height: 16 }
        MenuItem {
            objectName: "history-menu-delete"
            text: "Delete this test"
            height: 36
            onTriggered: if (page.rowAlive(rowMenu.row)) page.remove(rowMenu.result)
        }
    }

    Drawer {
        id: sheet
        objectName: "history-sheet"
        property var result: null
        edge: Qt.BottomEdge
        width: page.Window.window ? page.Window.width : page.width
        height: Math.min(sheetBody.implicitHeight + 40, (page.Window.window ? page.Window.height : page.height) * 0.9)
        modal: true
        background: Rectangle {
            color: Theme.sheetBackground
            radius: Theme.sheetRadius
            Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: parent.radius; color: parent.color }
        }
        Flickable {
            anchors.fill: parent
            anchors.topMargin: 28
            anchors.leftMargin: 24
            anchors.rightMargin: 24
            anchors.bottomMargin: 16
            contentHeight: sheetBody.implicitHeight
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            Column {
                id: sheetBody
                width: parent.width
                spacing: 12
                Loader {
                    width: parent.width
                    active: sheet.result !== null
                    sourceComponent: ResultDetails { result: sheet.result; unit: page.unit }
                }
                HistoryShareButton {
                    width: parent.width
                    filled: true
                    result: sheet.result
                    unit: page.unit
                }
            }
        }
        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            y: 10
            width: 36; height: 4; radius: 2
            color: Theme.outlineVariant
            visible: Theme.sheetDragHandle
        }
    }
}
