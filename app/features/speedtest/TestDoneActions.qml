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

    property real t: 0
    opacity: t
    transform: Translate { y: (1 - actions.t) * 0.15 * actions.height }
    NumberAnimation on t { from: 0; to: 1; duration: 350; easing.type: Easing.OutCubic }

    Flow {
        id: flow
        spacing: 10
        // Centred: the Flow is as wide as its content when that fits.
        width: Math.min(parent.width, againButton.implicitWidth + (shareButton.visible ? shareButton.implicitWidth + 10 : 0))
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
