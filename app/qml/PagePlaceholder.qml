import QtQuick
import Velmora

// Stands in for a page whose own file has not been added yet: the page's title and a line
// that says so.
Item {
    id: page
    property string title: ""
    Column {
        anchors.centerIn: parent
        width: Math.min(parent.width - 40, 420)
        spacing: 10
        Text {
            textFormat: Text.PlainText
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: page.title
            color: Theme.onSurface
            font: TextFit.styled(Theme.headlineSmall, { scale: TextFit.platformScale })
            wrapMode: Text.WordWrap
        }
        Text {
            textFormat: Text.PlainText
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: "This page is not available in this build yet."
            color: Theme.onSurfaceVariant
            font: TextFit.styled(Theme.bodyMedium, { scale: TextFit.platformScale })
            wrapMode: Text.WordWrap
        }
    }
}
