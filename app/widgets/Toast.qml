import QtQuick
import Velmora

// The view of the short message at the bottom of the window, floating above the content.
Rectangle {
    id: toast
    objectName: "toast"
    property real bottomMargin: 16
    anchors.horizontalCenter: parent ? parent.horizontalCenter : undefined
    y: parent ? parent.height - height - bottomMargin + (Toasts.showing ? 0 : 24) : 0
    width: Math.min(label.implicitWidth + 40, (parent ? parent.width : 400) - 32)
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
        objectName: "toast-text"
        anchors.centerIn: parent
        width: parent.width - 40
        text: Toasts.text
        color: "#f4f0ee"
        wrapMode: Text.WordWrap
        horizontalAlignment: Text.AlignHCenter
        font: Theme.bodyMedium
    }
}
