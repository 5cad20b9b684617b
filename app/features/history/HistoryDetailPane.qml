import QtQuick
import Velmora

// The two-pane presentation's details of the shown result: a card, scrollable, with the
// result's values (selectable text) and, below them, "Share result" and "Delete this test".
GlassCard {
    id: pane
    objectName: "history-detail"
    property var result: null
    property int unit: 0
    // The tallest the card may grow; it scrolls beyond.
    property real maxHeight: 0
    signal deleteRequested()

    height: Math.min(maxHeight, detailScroll.contentHeight + topPadding + bottomPadding)
    padding: 20

    // Another result fades in.
    readonly property var key: result ? result.id : null
    onKeyChanged: fade.restart()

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
            ResultDetails {
                id: details
                visible: pane.result !== null
                width: parent.width
                result: pane.result
                unit: pane.unit
                selectable: true
                NumberAnimation { id: fade; target: details; property: "opacity"; from: 0; to: 1; duration: Theme.historyDetailFadeMs }
            }
            // Aligned to the end; the two go one above the other when they do not fit side by side.
            Item {
                id: actions
                visible: pane.result !== null
                width: parent.width
                readonly property bool oneLine: shareButton.width + 8 + deleteButton.width <= width
                height: oneLine ? Math.max(shareButton.height, deleteButton.height) : shareButton.height + 8 + deleteButton.height
                HistoryShareButton {
                    id: shareButton
                    x: actions.oneLine ? actions.width - width - 8 - deleteButton.width : actions.width - width
                    filled: false
                    result: pane.result
                    unit: pane.unit
                }
                ResultButton {
                    id: deleteButton
                    objectName: "history-detail-delete"
                    x: actions.width - width
                    y: actions.oneLine ? 0 : shareButton.height + 8
                    kind: "text"
                    iconName: "trash-2"
                    text: "Delete this test"
                    tone: Theme.error
                    onClicked: pane.deleteRequested()
                }
            }
        }
    }
}
