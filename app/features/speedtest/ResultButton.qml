import QtQuick
import QtQuick.Controls.Basic
import Velmora

// The buttons of the test and history pages: filled, tonal, outlined or text, with an icon.
Button {
    id: button
    property string iconName: ""
    property string kind: "filled"   // "filled", "tonal", "outlined", "text"
    property color tone: Theme.accentText
    property real iconSize: 18
    readonly property bool solid: kind === "filled"
    readonly property color textColor: solid ? Theme.filledButtonText : tone
    focusPolicy: Qt.TabFocus
    hoverEnabled: true
    leftPadding: kind === "text" ? 12 : Theme.filledButtonPaddingH
    rightPadding: leftPadding
    topPadding: kind === "text" ? 8 : Theme.filledButtonPaddingV
    bottomPadding: topPadding
    Accessible.name: text

    contentItem: Row {
        spacing: 8
        AppIcon {
            visible: button.iconName !== ""
            icon: button.iconName
            size: button.iconSize
            strokeWidth: 2.2
            color: button.textColor
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            textFormat: Text.PlainText
            text: button.text
            color: button.textColor
            font: TextFit.styled(Theme.labelLarge, { weight: Font.Bold, scale: TextFit.platformScale })
            elide: Text.ElideRight
            anchors.verticalCenter: parent.verticalCenter
        }
    }
    background: Rectangle {
        implicitHeight: button.kind === "text" ? 36 : 44
        radius: button.kind === "outlined" ? 16 : (button.kind === "text" ? 12 : Theme.filledButtonRadius)
        color: button.solid ? Theme.filledButtonBackground
             : button.kind === "tonal" ? Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, button.hovered ? 0.2 : 0.14)
             : (button.hovered ? Qt.rgba(0.5, 0.5, 0.5, 0.1) : "transparent")
        border.width: button.kind === "outlined" ? 1.5 : 0
        border.color: Theme.accent
        opacity: button.pressed ? 0.8 : 1
        Rectangle {
            objectName: "focus-ring"
            visible: button.visualFocus
            anchors.fill: parent
            anchors.margins: -3
            radius: parent.radius + 3
            color: "transparent"
            border.width: 2
            border.color: Theme.onSurface
        }
    }
}
