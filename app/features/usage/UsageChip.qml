import QtQuick
import Velmora

// A choice chip of the usage page: stadium shape, bold label, tinted when selected, no check
// mark.
Item {
    id: chip
    property string label: ""
    property string icon: ""
    property bool selected: false
    property color tint: Theme.accent
    property color selectedText: Theme.accentText
    // The label's scale: the user's text size unless a row of chips shares a fitted one.
    property real textScale: TextFit.platformScale
    signal clicked()

    implicitHeight: 36
    implicitWidth: content.implicitWidth + 28
    activeFocusOnTab: true
    Accessible.role: Accessible.RadioButton
    Accessible.name: label
    Accessible.checked: selected
    Accessible.onPressAction: clicked()
    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Space) {
            event.accepted = true
            chip.clicked()
        }
    }

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: chip.selected ? Qt.rgba(chip.tint.r, chip.tint.g, chip.tint.b, 0.18) : "transparent"
        border.width: chip.selected ? 0 : 1
        border.color: Theme.outlineVariant
        Behavior on color { ColorAnimation { duration: Theme.pressResponseMs } }
    }
    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: Theme.onSurface
        opacity: tap.pressed ? 0.1 : tap.containsMouse ? 0.04 : 0
    }
    Rectangle {
        visible: chip.activeFocus
        anchors.fill: parent
        anchors.margins: -3
        radius: height / 2
        color: "transparent"
        border.width: 2
        border.color: Theme.onSurface
    }
    Row {
        id: content
        anchors.centerIn: parent
        spacing: 6
        width: Math.min(implicitWidth, chip.width - 12)
        AppIcon {
            id: glyph
            visible: chip.icon !== ""
            icon: chip.icon
            size: 16; width: 16; height: 16
            strokeWidth: 2
            color: chip.selected ? chip.tint : Theme.onSurfaceVariant
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            id: text
            textFormat: Text.PlainText
            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(implicitWidth, chip.width - 12 - (glyph.visible ? 22 : 0))
            text: chip.label
            font: TextFit.styled(Theme.labelLarge, { weight: Font.Bold,
                                 pixelSize: Math.max(1, Theme.labelLarge.pixelSize * chip.textScale) })
            color: chip.selected ? chip.selectedText : Theme.onSurfaceVariant
            maximumLineCount: 1
            fontSizeMode: Text.HorizontalFit
            minimumPixelSize: 6
        }
    }
    MouseArea {
        id: tap
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: chip.clicked()
    }
}
