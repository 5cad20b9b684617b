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
            Row {
                visible: pane.result !== null
                anchors.right: parent.right
                spacing: 8
                HistoryShareButton {
                    filled: false
                    result: pane.result
                    unit: pane.unit
                }
                ResultButton {
                    objectName: "history-detail-delete"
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
