import QtQuick
import Velmora

// One picker slider: its label over a rounded gradient track with a white thumb. A press or
// drag anywhere sets the value; screen readers get the value in percent and 5 % steps.
Column {
    id: slider
    property string label: ""
    property real t: 0
    property var colors: []
    signal moved(real t)
    signal stepped(int direction)
    spacing: 8
    bottomPadding: 14

    Text {
        textFormat: Text.PlainText
        objectName: "slider-label"
        text: slider.label
        color: Theme.onSurfaceVariant
        font: TextFit.styled(Theme.labelMedium, { weight: Font.Bold, scale: TextFit.platformScale })
    }
    Item {
        id: area
        objectName: "slider-" + slider.label
        width: slider.width
        height: 26
        activeFocusOnTab: true
        Accessible.role: Accessible.Slider
        Accessible.name: slider.label
        Accessible.description: slider.picker.spokenValue(slider.t)
        Accessible.onIncreaseAction: slider.stepped(1)
        Accessible.onDecreaseAction: slider.stepped(-1)
        Keys.onRightPressed: slider.stepped(1)
        Keys.onUpPressed: slider.stepped(1)
        Keys.onLeftPressed: slider.stepped(-1)
        Keys.onDownPressed: slider.stepped(-1)

        Rectangle {
            x: 9
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width - 18
            height: 14
            radius: 8
            // Seven evenly spaced stops: the hue track's own colours, or the two ends of the
            // others spread evenly (the same straight blend).
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { position: 0 / 6; color: slider.colors[0] || "black" }
                GradientStop { position: 1 / 6; color: slider.colors[1] || "black" }
                GradientStop { position: 2 / 6; color: slider.colors[2] || "black" }
                GradientStop { position: 3 / 6; color: slider.colors[3] || "black" }
                GradientStop { position: 4 / 6; color: slider.colors[4] || "black" }
                GradientStop { position: 5 / 6; color: slider.colors[5] || "black" }
                GradientStop { position: 6 / 6; color: slider.colors[6] || "black" }
            }
        }
        Rectangle {
            objectName: "slider-thumb"
            x: Math.max(0, Math.min(1, slider.t)) * (area.width - 26)
            width: 26; height: 26; radius: 13
            color: "white"
            border.width: 1
            border.color: Qt.rgba(0, 0, 0, 0.12)
            Rectangle {
                z: -1
                x: 0; y: 2
                width: parent.width; height: parent.height; radius: parent.radius
                color: Qt.rgba(0, 0, 0, 0.18)
            }
        }
        Rectangle {
            visible: area.activeFocus
            anchors.fill: parent
            anchors.margins: -3
            radius: 16
            color: "transparent"
            border.width: 2
            border.color: Theme.onSurface
        }
        MouseArea {
            anchors.fill: parent
            preventStealing: true
            onPressed: (m) => { area.forceActiveFocus(); slider.moved(slider.picker.valueAt(m.x, area.width)) }
            onPositionChanged: (m) => { if (pressed) slider.moved(slider.picker.valueAt(m.x, area.width)) }
        }
    }
    required property AccentPickerModel picker
}
