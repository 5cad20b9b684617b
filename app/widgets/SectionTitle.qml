import QtQuick
import Velmora

// A section caption: upper case, bold, spaced, muted.
Item {
    id: section
    property string title: ""
    implicitHeight: caption.implicitHeight + 18
    implicitWidth: caption.implicitWidth + 8
    Text {
        id: caption
        textFormat: Text.PlainText
        x: 4; y: 8
        width: section.width - 8
        text: section.title.toUpperCase()
        color: Theme.onSurfaceVariant
        font: TextFit.styled(Theme.labelMedium, { weight: Font.Bold, letterSpacing: 1.4, scale: TextFit.platformScale })
        elide: Text.ElideRight
    }
}
