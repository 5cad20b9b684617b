import QtQuick
import Velmora
import Qt5Compat.GraphicalEffects

// The GO button: a gradient circle that breathes while ambient motion is allowed, shrinks
// when pressed and grows under the pointer.
PressTarget {
    id: go
    objectName: "go-button"
    ringOutset: 8
    circle: true
    implicitWidth: 170
    implicitHeight: 170
    Accessible.role: Accessible.Button
    Accessible.name: "Start speed test"
    Accessible.onPressAction: go.activated()

    property bool pressedDown: mouse.pressed
    property bool hoveredOver: mouse.containsMouse
    readonly property real pressScale: pressedDown ? 0.92 : (hoveredOver ? 1.03 : 1.0)
    property real shownPressScale: pressScale
    Behavior on shownPressScale { NumberAnimation { duration: 140; easing.type: Easing.OutCubic } }

    AmbientMotion {
        id: motion
        width: 170
        height: 170
        // The glow's outer edge moves farthest: 2.5 % of (radius + glow).
        Breathing { id: breath; objectName: "go-breath"; travel: (go.implicitWidth / 2 + 18) * 0.025 }
        Item {
            id: face
            anchors.fill: parent
            scale: go.shownPressScale * (1 + 0.025 * (motion.tickersEnabled ? breath.value : 0))
            RectangularGlow {
                anchors.fill: disc
                glowRadius: 18
                spread: 0.1
                cornerRadius: width / 2 + glowRadius
                color: Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.35)
            }
            Rectangle {
                id: disc
                anchors.fill: parent
                radius: width / 2
                gradient: Gradient {
                    GradientStop { position: 0; color: Theme.bigFill }
                    GradientStop { position: 1; color: Theme.bigFillEnd }
                }
            }
            Text {
                textFormat: Text.PlainText
                anchors.centerIn: parent
                // Letter spacing adds after the last letter too: shift back by half of it.
                anchors.horizontalCenterOffset: font.letterSpacing / 2
                text: "GO"
                color: Theme.onBigFill
                font: TextFit.styled(Theme.displaySmall, { weight: Font.Black, letterSpacing: 6, scale: TextFit.platformScale })
            }
            MouseArea {
                id: mouse
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                // Only the round face counts as the button.
                containmentMask: QtObject {
                    function contains(p: point): bool {
                        const dx = p.x - mouse.width / 2, dy = p.y - mouse.height / 2
                        return dx * dx + dy * dy <= mouse.width * mouse.width / 4
                    }
                }
                onClicked: go.activated()
            }
        }
    }
}
