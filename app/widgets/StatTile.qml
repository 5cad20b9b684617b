import QtQuick
import Velmora

// A statistic: icon in a tinted circle, the value (shrunk to fit), the label, at a text scale
// (the system's text size unless the host fitted one).
Column {
    id: tile
    property string icon: ""
    property color color: Theme.accent
    property string value: ""
    property string label: ""
    property real textScale: TextFit.platformScale
    spacing: 0
    Rectangle {
        anchors.horizontalCenter: parent.horizontalCenter
        width: 36; height: 36; radius: 18
        color: Theme.alpha(tile.color, 0.14)
        AppIcon { anchors.centerIn: parent; icon: tile.icon; size: 18; strokeWidth: 2.0; color: tile.color }
    }
    Item { width: 1; height: 8 }
    Text {
        textFormat: Text.PlainText
        width: tile.width
        horizontalAlignment: Text.AlignHCenter
        text: tile.value
        color: Theme.onSurface
        font: Theme.tabular(TextFit.styled(Theme.titleMedium, { weight: Font.ExtraBold, scale: tile.textScale }))
        fontSizeMode: Text.HorizontalFit
        minimumPixelSize: 8
        maximumLineCount: 1
    }
    Item { width: 1; height: 2 }
    Text {
        textFormat: Text.PlainText
        width: tile.width
        horizontalAlignment: Text.AlignHCenter
        text: tile.label
        color: Theme.onSurfaceVariant
        font: TextFit.styled(Theme.labelSmall, { scale: tile.textScale })
        elide: Text.ElideRight
        maximumLineCount: 1
    }
}
