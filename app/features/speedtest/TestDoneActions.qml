import QtQuick
import Velmora

// After a test: test again, and share the saved result.
Item {
    id: actions
    property var test: null
    property int unit: 0
    signal testAgain()
    readonly property var result: test ? test.lastResult : null
    implicitHeight: flow.implicitHeight

    // Runs from 0 to 1 once, as the block comes in.
    property real t
    opacity: t
    transform: Translate { y: (1 - actions.t) * 0.15 * actions.height }
    NumberAnimation on t { from: 0; to: 1; duration: Theme.contentSwapMs; easing.type: Easing.OutCubic }

    // Side by side and centred when both fit the width, otherwise one above the other, each
    // centred. (A Flow as wide as its two buttons wraps the second one whenever the widths
    // round differently from the sum.)
    readonly property real spacing: 10
    readonly property real rowWidth: againButton.implicitWidth
        + (shareButton.visible ? shareButton.implicitWidth + spacing : 0)
    readonly property bool sideBySide: rowWidth <= width
    Grid {
        id: flow
        objectName: "done-actions"
        columns: actions.sideBySide && shareButton.visible ? 2 : 1
        columnSpacing: actions.spacing
        rowSpacing: actions.spacing
        horizontalItemAlignment: Grid.AlignHCenter
        anchors.horizontalCenter: parent.horizontalCenter
        ResultButton {
            id: againButton
            objectName: "ring-test-again"
            text: "Test again"
            iconName: "refresh-cw"
            kind: "outlined"
            onClicked: actions.testAgain()
        }
        ResultButton {
            id: shareButton
            objectName: "ring-share"
            visible: actions.result !== null && actions.result !== undefined
            text: "Share result"
            iconName: "share-2"
            kind: "filled"
            onClicked: AppDialogs.showShareResult(shareButton, actions.result, actions.unit)
        }
    }
}
