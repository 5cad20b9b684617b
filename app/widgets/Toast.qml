import QtQuick
import Velmora

// The view of the short message at the bottom of the window, floating above the content.
Rectangle {
    id: toast
    objectName: "toast"
    property real bottomMargin: 16
    anchors.horizontalCenter: parent ? parent.horizontalCenter : undefined
    y: parent ? parent.height - height - bottomMargin + (Toasts.showing ? 0 : 24) : 0
    readonly property bool hasAction: Toasts.action !== ""
    width: Math.min(label.implicitWidth + 40 + (hasAction ? actionButton.width + 8 : 0), (parent ? parent.width : 400) - 32)
    height: label.implicitHeight + 28
    radius: 14
    color: Theme.dark ? "#2b2b31" : "#2f2a27"
    opacity: Toasts.showing ? 1 : 0
    visible: opacity > 0
    z: 1000
    Behavior on opacity { NumberAnimation { duration: 180 } }
    Behavior on y { NumberAnimation { duration: 220; easing.type: Easing.OutCubic } }
    Text {
        id: label
        textFormat: Text.PlainText
        objectName: "toast-text"
        anchors.verticalCenter: parent.verticalCenter
        x: 20
        width: parent.width - 40 - (toast.hasAction ? actionButton.width + 8 : 0)
        text: Toasts.text
        color: "#f4f0ee"
        wrapMode: Text.WordWrap
        horizontalAlignment: Text.AlignHCenter
        font: Theme.bodyMedium
    }
    Text {
        id: actionButton
        textFormat: Text.PlainText
        objectName: "toast-action"
        visible: toast.hasAction
        anchors.verticalCenter: parent.verticalCenter
        anchors.right: parent.right
        anchors.rightMargin: 12
        width: implicitWidth + 16
        height: 36
        verticalAlignment: Text.AlignVCenter
        horizontalAlignment: Text.AlignHCenter
        text: Toasts.action
        color: Theme.dark ? Theme.accentText : Qt.lighter(Theme.accent, 1.6)
        font: TextFit.styled(Theme.labelLarge, { weight: Font.Bold })
        Accessible.role: Accessible.Button
        Accessible.name: text
        Accessible.onPressAction: Toasts.triggerAction()
        // A Tab stop while the message shows; Enter or Space presses it.
        activeFocusOnTab: toast.hasAction && Toasts.showing
        Keys.onPressed: (event) => {
            if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Space) {
                event.accepted = true
                Toasts.triggerAction()
            }
        }
        FocusRing { shown: actionButton.activeFocus; outset: 0; cornerRadius: 10 }
        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: Toasts.triggerAction()
        }
    }
}
