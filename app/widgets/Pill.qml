import QtQuick
import Velmora

// A fully rounded badge: icon and bold label in one colour over a 12 % tint of it.
Item {
    id: pill
    property string icon: ""
    property string label: ""
    property color color: Theme.onSurfaceVariant
    property color tone: pill.color
    Behavior on tone { ColorAnimation { duration: Theme.stateChangeMs } }
    implicitWidth: row.implicitWidth + 24
    implicitHeight: row.implicitHeight + 14
    Behavior on implicitWidth { NumberAnimation { duration: Theme.stateChangeMs; easing.type: Easing.OutCubic } }
    Rectangle {
        anchors.fill: parent
        radius: 40
        color: Theme.alpha(pill.tone, 0.12)
    }
    Row {
        id: row
        anchors.centerIn: parent
        spacing: 6
        AppIcon { icon: pill.icon; size: 16; color: pill.tone; visible: pill.icon !== ""; anchors.verticalCenter: parent.verticalCenter }
        Text {
            textFormat: Text.PlainText
            text: pill.label
            color: pill.tone
            font: TextFit.styled(Theme.labelMedium, { weight: Font.Bold, scale: TextFit.platformScale })
            anchors.verticalCenter: parent.verticalCenter
        }
    }
}
