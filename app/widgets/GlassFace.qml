import QtQuick
import Velmora

// A glass card's face: its soft shadow and its surface. The card draws it under its content,
// or a page draws it in the card's place inside a layer of things that do not move.
Item {
    id: face
    property real radius: 24
    property Gradient gradient: null
    property color color: "white"
    property real borderWidth: 1
    property color borderColor: "transparent"
    // How far the shadow's blur reaches beyond the card.
    property int shadowBlur: 18
    property color shadowColor: "transparent"
    property bool shadowShown: false
    // How far below the card its shadow falls.
    readonly property int shadowDrop: 10

    Loader {
        id: shadow
        objectName: "glass-shadow"
        active: face.shadowShown
        x: -face.shadowBlur
        y: -face.shadowBlur + face.shadowDrop
        width: face.width + 2 * face.shadowBlur
        height: face.height + 2 * face.shadowBlur
        // A nine-patch image made once per radius, blur and colour and shared by every card
        // that casts the same shadow: no render target or blur pass per card, in any frame.
        sourceComponent: BorderImage {
            readonly property int edge: Math.round(face.radius) + face.shadowBlur + 1 // qmllint disable unqualified
            source: "image://shadow/" + Math.round(face.radius) + "/" + face.shadowBlur + "/" + face.shadowColor // qmllint disable unqualified
            border { left: edge; right: edge; top: edge; bottom: edge }
        }
    }

    Rectangle {
        objectName: "glass-surface"
        anchors.fill: parent
        radius: face.radius
        gradient: face.gradient
        color: face.color
        border.width: face.borderWidth
        border.color: face.borderColor
    }
}
