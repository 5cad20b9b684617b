pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Velmora

// The saved results, one row each, below the header the page gives the list (the averages).
// Rows are made as they scroll into view. A row says what the user asked for; the page decides
// what that means in its presentation. Only delegates here: a bound header or Loader component
// is not made at all by Qt 6.4, so the header comes from the page.
ListView {
    id: list
    objectName: "history-list"
    property int unit: 0
    // The narrow presentation: rows swipe away, and the first ones come in one after another.
    property bool swipeable: false
    property bool entering: false
    // The two-pane presentation draws the shown result's row as selected.
    property bool selectable: false
    property var shownId: null

    signal rowTapped(var result)
    signal rowMenuRequested(Item row, var result, real x, real y)
    signal rowDeleteRequested(var result)
    signal rowSwipedAway(var result)

    clip: true
    spacing: 10
    boundsBehavior: Flickable.StopAtBounds
    // Rows beyond the view are made ahead for scrolling, but not for the page's first frame.
    property bool framed: false
    cacheBuffer: framed ? 200 : 0
    Connections {
        target: list.framed ? null : list.Window.window
        function onFrameSwapped() { list.framed = true }
    }
    // No current row: the list would otherwise scroll its header out of view.
    currentIndex: -1
    highlightFollowsCurrentItem: false
    ScrollBar.vertical: ScrollBar {}
    // Room after the last row (a footer component would be bound here, and not made).
    bottomMargin: 24
    // A swiped row's gap closes.
    displaced: Transition {
        enabled: list.swipeable
        NumberAnimation { property: "y"; duration: Theme.historyGapCloseMs; easing.type: Easing.OutCubic }
    }

    // The header grows after the list is made (its figures and fonts arrive later), and a list
    // keeps its first row in place when that happens, which would leave the averages scrolled
    // partly out at the top. Until the user scrolls, the list stays at its beginning.
    property bool pinnedToTop: true
    onMovementEnded: pinnedToTop = atYBeginning
    Connections {
        target: list.headerItem
        // Later: not while the list is still making its header and rows.
        function onHeightChanged() { keepTop.restart() }
    }
    Timer {
        id: keepTop
        interval: 0
        onTriggered: if (list.pinnedToTop) list.positionViewAtBeginning()
    }

    // A row deleted from the keyboard hands the focus to the row that takes its place (or the
    // one above, when it was the last), so that the user can go on from where they were.
    property int refocusIndex: -1
    // The last row went from the keyboard: the page takes the focus (the list is hidden).
    signal focusLeftEmpty()
    function focusRow(i) {
        if (count === 0) {
            list.focusLeftEmpty()
            return
        }
        const target = Math.max(0, Math.min(count - 1, i))
        positionViewAtIndex(target, ListView.Contain)
        forceLayout()
        const row = itemAtIndex(target)
        if (row) row.forceActiveFocus(Qt.TabFocusReason)
    }
    onCountChanged: {
        if (refocusIndex < 0) return
        const i = refocusIndex
        refocusIndex = -1
        Qt.callLater(focusRow, i)
    }

    delegate: HistoryRow {
        id: entry
        width: list.width
        unit: list.unit
        swipeable: list.swipeable
        animated: list.entering && entry.index < Theme.historyStaggeredRows
        selected: list.selectable && entry.result.id === list.shownId
        onTapped: list.rowTapped(entry.result)
        onMenuRequested: (x, y) => list.rowMenuRequested(entry, entry.result, x, y)
        onDeleteRequested: {
            if (entry.activeFocus) list.refocusIndex = entry.index
            list.rowDeleteRequested(entry.result)
        }
        onStepRequested: (by) => list.focusRow(entry.index + by)
        onSwipedAway: list.rowSwipedAway(entry.result)
    }

    // One row with its menu triggers; swipe-to-delete in the narrow presentation.
    component HistoryRow: Item {
        id: row
        required property var result
        required property int index
        property int unit: 0
        property bool swipeable: false
        property bool animated: false
        property bool selected: false
        signal tapped()
        signal menuRequested(real x, real y)
        signal deleteRequested()
        signal swipedAway()
        signal stepRequested(int by)
        objectName: "history-" + (result && result.id !== null && result.id !== undefined ? result.id : "x" + index)
        height: tile.implicitHeight
        activeFocusOnTab: true
        Accessible.role: Accessible.ListItem
        Accessible.name: tile.netText + ", " + tile.whenText + ", download " + tile.downText + ", upload " + tile.upText + ", ping " + tile.pingText
        Accessible.onPressAction: row.tapped()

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
            } else if ((event.key === Qt.Key_Up || event.key === Qt.Key_Down) && event.modifiers === Qt.NoModifier) {
                row.stepRequested(event.key === Qt.Key_Up ? -1 : 1)
                event.accepted = true
            }
        }

        // Behind the row while it is swiped away; made only then.
        Repeater {
            model: tile.x < 0 ? 1 : 0
            delegate: Rectangle {
                width: row.width
                height: row.height
                radius: tile.radius
                color: Theme.error
                AppIcon { anchors.right: parent.right; anchors.rightMargin: 24; anchors.verticalCenter: parent.verticalCenter; icon: "trash-2"; size: 22; color: Theme.onError }
            }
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
            transform: Translate { x: (1 - tile.enter) * Theme.historyRowEnterShift * row.width }
            SequentialAnimation on enter {
                running: row.animated
                // A removed row reads index -1 while it goes.
                PauseAnimation { duration: Math.max(0, row.index) * Theme.historyStaggerMs }
                NumberAnimation { from: 0; to: 1; duration: Theme.historyRowEnterMs; easing.type: Easing.OutCubic }
            }
            Behavior on x { enabled: !swipe.active; NumberAnimation { duration: Theme.historySwipeSettleMs; easing.type: Easing.OutCubic } }

            DragHandler {
                id: swipe
                enabled: row.swipeable
                target: null
                xAxis.enabled: true
                yAxis.enabled: false
                onActiveChanged: {
                    if (active) return
                    if (tile.x < -row.width * Theme.historySwipeDeleteShare) {
                        tile.x = -row.width
                        gone.start()
                    } else {
                        tile.x = 0
                    }
                }
                onTranslationChanged: if (active) tile.x = Math.min(0, translation.x)
            }
            // The drag handler takes the press before the card's own tap area (which sits below
            // the card's content), so while rows swipe a tap is its peer's.
            TapHandler {
                enabled: row.swipeable
                onTapped: row.tapped()
            }
        }
        // The swipe completed: once the row has settled off the edge, it is deleted.
        SequentialAnimation {
            id: gone
            PauseAnimation { duration: Theme.historySwipeSettleMs }
            ScriptAction { script: row.swipedAway() }
        }

        // Rows take the focus from the keyboard only, so the ring shows whenever a row has it.
        FocusRing { z: 1; shown: row.activeFocus; outset: 0; cornerRadius: tile.radius }

        TapHandler {
            acceptedButtons: Qt.RightButton
            onTapped: (point) => row.menuRequested(point.position.x, point.position.y)
        }
    }
}
