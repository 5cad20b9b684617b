import QtQuick
import Velmora

// A failed test's message; it shakes sideways once when it first shows.
GlassCard {
    id: card
    objectName: "error-card"
    property string message: ""
    implicitHeight: row.implicitHeight + topPadding + bottomPadding
    property real shake: 0
    transform: Translate { x: card.shake }
    SequentialAnimation {
        running: true
        NumberAnimation { target: card; property: "shake"; to: -10; duration: 60 }
        NumberAnimation { target: card; property: "shake"; to: 9; duration: 90 }
        NumberAnimation { target: card; property: "shake"; to: -6; duration: 80 }
        NumberAnimation { target: card; property: "shake"; to: 3; duration: 70 }
        NumberAnimation { target: card; property: "shake"; to: 0; duration: 60 }
    }
    Row {
        id: row
        width: parent.width
        spacing: 12
        AppIcon { icon: "triangle-alert"; size: 22; strokeWidth: 2.2; color: Theme.error; anchors.verticalCenter: parent.verticalCenter }
        Text {
            textFormat: Text.PlainText
            objectName: "error-message"
            width: parent.width - 34
            anchors.verticalCenter: parent.verticalCenter
            text: card.message
            wrapMode: Text.WordWrap
            color: Theme.onSurface
            font: TextFit.styled(Theme.bodyMedium, { scale: TextFit.platformScale })
        }
    }
}
