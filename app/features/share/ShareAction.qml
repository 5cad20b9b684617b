import QtQuick
import QtQuick.Shapes
import Velmora
import QtQuick.Controls.Basic

// A button of the share dialog: a text button, or the filled one; with an 18 icon that a 16
// spinner replaces while the button's own action runs.
Button {
    id: button
    property string iconName: ""
    property bool filled: false
    property bool running: false
    readonly property color ink: filled ? Theme.filledButtonText : Theme.textButtonText
    height: 40
    leftPadding: filled ? 24 : 12
    rightPadding: filled ? 24 : 12
    opacity: enabled || running ? 1 : 0.45

    contentItem: Row {
        spacing: 8
        Item {
            visible: button.iconName !== ""
            width: 18
            height: 18
            anchors.verticalCenter: parent.verticalCenter
            AppIcon {
                anchors.fill: parent
                visible: !button.running
                icon: button.iconName
                size: 18
                color: button.ink
            }
            Shape {
                objectName: "spinner"
                visible: button.running
                anchors.centerIn: parent
                width: 16
                height: 16
                layer.enabled: true
                layer.samples: 4
                ShapePath {
                    strokeColor: button.ink
                    strokeWidth: 2
                    fillColor: "transparent"
                    capStyle: ShapePath.RoundCap
                    PathAngleArc { centerX: 8; centerY: 8; radiusX: 7; radiusY: 7; startAngle: 0; sweepAngle: 270 }
                }
                RotationAnimator on rotation {
                    running: button.running
                    from: 0
                    to: 360
                    duration: Theme.spinnerTurnMs
                    loops: Animation.Infinite
                }
            }
        }
        Text {
            textFormat: Text.PlainText
            anchors.verticalCenter: parent.verticalCenter
            text: button.text
            font: TextFit.styled(button.filled ? Theme.filledButtonFont : Theme.labelLarge, { scale: TextFit.platformScale })
            color: button.ink
        }
    }
    background: Rectangle {
        radius: 20
        color: button.filled ? Theme.filledButtonBackground
             : (button.hovered && button.enabled ? Qt.rgba(0.5, 0.5, 0.5, 0.10) : "transparent")
    }
}
