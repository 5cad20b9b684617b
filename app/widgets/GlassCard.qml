import QtQuick
import Velmora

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

    // Whether content with these bounds (in the padded body's coordinates) shows outside the
    // rounded outline: some corner of it lies in a corner square, beyond the arc.
    function reachesCorners(r) {
        if (r.width <= 0 || r.height <= 0) return false
        const x0 = leftPadding + r.x, y0 = topPadding + r.y
        const x1 = x0 + r.width, y1 = y0 + r.height
        const w = card.width, h = card.height, R = radius
        function outside(x, y, cx, cy) {
            const dx = x - cx, dy = y - cy
            return dx * dx + dy * dy > R * R
        }
        return (x0 < R && y0 < R && outside(x0, y0, R, R))
            || (x1 > w - R && y0 < R && outside(x1, y0, w - R, R))
            || (x0 < R && y1 > h - R && outside(x0, y1, R, h - R))
            || (x1 > w - R && y1 > h - R && outside(x1, y1, w - R, h - R))
    }

    readonly property bool shadowed: card.gradient !== null || !Theme.dark

    // The shadow is made after the window has drawn a frame: a window's first frame goes out
    // without waiting for the shadows' images, and a program started hidden makes none.
    property bool shadowAllowed: false
    Connections {
        target: card.shadowAllowed ? null : card.Window.window
        function onFrameSwapped() { card.shadowAllowed = true }
    }

    // While a page draws this card's face in a layer of its own (`faceElsewhere`), the card
    // draws only its content.
    property bool faceElsewhere: false
    readonly property color surfaceColor: Theme.dark ? Theme.glass : "white"
    readonly property real surfaceBorderWidth: card.gradient ? 0 : (card.hasBorderColor ? 1.5 : 1)
    readonly property color surfaceBorderColor: card.hasBorderColor ? card.borderColor : Theme.hairline
    readonly property int shadowBlur: card.gradient ? 28 : 18
    readonly property color shadowColor: card.gradient ? Theme.alpha(Theme.accent, 0.32) : Qt.rgba(0, 0, 0, 0.05)
    readonly property bool shadowShown: card.shadowAllowed && card.shadowed

    GlassFace {
        anchors.fill: parent
        visible: !card.faceElsewhere
        radius: card.radius
        gradient: card.gradient
        color: card.surfaceColor
        borderWidth: card.surfaceBorderWidth
        borderColor: card.surfaceBorderColor
        shadowBlur: card.shadowBlur
        shadowColor: card.shadowColor
        shadowShown: card.shadowShown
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

    // The content is clipped to the rounded outline: a child that reaches into a corner (a
    // chart, a full-bleed picture) must not show there. Only then does the card draw its
    // content through a masked layer: a layer is drawn again, one frame late, whenever
    // anything inside it changes, so a card whose content keeps clear of the corners clips
    // to its box instead. The software renderer has no shader effects; it clips to the box.
    Item {
        id: clipper
        objectName: "glass-clip"
        anchors.fill: parent
        clip: !roundClip
        readonly property bool wantsRoundClip: card.radius > 0 && GraphicsInfo.api !== GraphicsInfo.Software
                                               && card.reachesCorners(body.childrenRect)
        // Follows wantsRoundClip one turn later: switching the layer from inside a resize (the
        // content's rectangle changes while the card is being laid out) crashes Qt's layer code.
        property bool roundClip: false
        onWantsRoundClipChanged: clipSync.restart()
        Component.onCompleted: roundClip = wantsRoundClip
        layer.enabled: roundClip

        Timer {
            id: clipSync
            interval: 0
            onTriggered: clipper.roundClip = clipper.wantsRoundClip
        }
        // The outline is worked out in the shader: no mask picture to draw and keep.
        // The effect is a component made in this file's context; qmllint 6.4 reports any id
        // read across a component's edge (it has no way to declare the binding sound).
        layer.effect: ShaderEffect {
            readonly property size boxSize: Qt.size(width, height)
            readonly property real radius: Math.min(card.radius, width / 2, height / 2) // qmllint disable unqualified
            fragmentShader: "shaders/round_clip.frag.qsb"
        }

        Item {
            id: body
            anchors.fill: parent
            anchors.leftMargin: card.leftPadding
            anchors.rightMargin: card.rightPadding
            anchors.topMargin: card.topPadding
            anchors.bottomMargin: card.bottomPadding
        }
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
