import QtQuick
import Velmora
import Qt5Compat.GraphicalEffects

// The card surface of every page: rounded, clipped, hairline border (or a gradient fill),
// a soft shadow except on dark cards without a gradient.
Item {
    id: card
    property real radius: 24
    property real padding: 16
    property real leftPadding: padding
    property real rightPadding: padding
    property real topPadding: padding
    property real bottomPadding: padding
    property bool pressable: false
    property Gradient gradient: null
    property color borderColor: "transparent"
    readonly property bool hasBorderColor: borderColor.a > 0
    signal tapped()
    default property alias content: body.data

    implicitWidth: body.childrenRect.width + leftPadding + rightPadding
    implicitHeight: body.childrenRect.height + topPadding + bottomPadding

    readonly property bool shadowed: card.gradient !== null || !Theme.dark

    DropShadow {
        anchors.fill: surface
        source: surface
        visible: card.shadowed
        horizontalOffset: 0
        verticalOffset: 10
        radius: card.gradient ? 28 : 18
        samples: radius * 2 + 1
        color: card.gradient ? Theme.alpha(Theme.accent, 0.32)
                             : Qt.rgba(0, 0, 0, 0.05)
        transparentBorder: true
    }

    Rectangle {
        id: surface
        objectName: "glass-surface"
        anchors.fill: parent
        radius: card.radius
        gradient: card.gradient
        color: Theme.dark ? Theme.glass : "white"
        border.width: card.gradient ? 0 : (card.hasBorderColor ? 1.5 : 1)
        border.color: card.hasBorderColor ? card.borderColor : Theme.hairline
    }

    Rectangle {
        id: ink
        anchors.fill: parent
        radius: card.radius
        color: Theme.onSurface
        opacity: tap.pressed ? 0.08 : 0
        visible: card.pressable
        Behavior on opacity { NumberAnimation { duration: 120 } }
    }

    // The content is clipped to the rounded outline: a child that reaches the edge (a chart,
    // a full-bleed picture) must not show in the corners. The software renderer has no
    // shader effects; it clips to the box.
    Item {
        id: clipper
        objectName: "glass-clip"
        anchors.fill: parent
        clip: !roundClip
        readonly property bool roundClip: card.radius > 0 && GraphicsInfo.api !== GraphicsInfo.Software
        layer.enabled: roundClip
        layer.effect: OpacityMask { maskSource: outline }

        Item {
            id: body
            anchors.fill: parent
            anchors.leftMargin: card.leftPadding
            anchors.rightMargin: card.rightPadding
            anchors.topMargin: card.topPadding
            anchors.bottomMargin: card.bottomPadding
        }
    }

    Rectangle {
        id: outline
        anchors.fill: parent
        radius: card.radius
        visible: false
    }

    MouseArea {
        id: tap
        anchors.fill: parent
        enabled: card.pressable
        cursorShape: card.pressable ? Qt.PointingHandCursor : Qt.ArrowCursor
        onClicked: card.tapped()
        z: -1
    }
}
