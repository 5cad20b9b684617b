import QtQuick
import QtQuick.Controls.Basic
import Velmora

// The app's tooltip: a small rounded card in the inverse surface colours, in the label style at
// the user's text size. Its owner places it (`x`, `y` in the owner's coordinates) where it
// covers nothing that it explains.
ToolTip {
    id: tip
    objectName: "app-tooltip"
    padding: 0
    leftPadding: 10
    rightPadding: 10
    topPadding: 6
    bottomPadding: 6
    margins: 8
    contentItem: Text {
        objectName: "app-tooltip-text"
        text: tip.text
        color: Theme.inverseOnSurface
        font: TextFit.styled(Theme.labelMedium, { weight: Font.DemiBold, scale: TextFit.platformScale })
        wrapMode: Text.WordWrap
    }
    background: Rectangle {
        radius: 8
        color: Theme.inverseSurface
    }
}
