import QtQuick
import QtQuick.Controls.Basic
import Velmora

// The app's tooltip for the item it is declared in: a small rounded card in the inverse surface
// colours, in the label style at the user's text size, made only while `shown`. Its text is
// plain text: the style's shared tooltip (the attached ToolTip.text) guesses markup from the
// text, so any tag in it would be rendered. It sits centred above the item, or below it
// (`below`), or just above a line inside it (`aboveY` when not negative, never above the
// item's top), so that it covers nothing it explains.
Loader {
    id: host
    property string text: ""
    property int delay: 0
    property bool shown: false
    property bool below: false
    property real aboveY: -1
    readonly property Item target: parent
    active: shown && text !== ""
    // The component is made in this file's context, so `host` resolves; qmllint reads the
    // component as a scope of its own.
    sourceComponent: ToolTip {
        id: tip
        objectName: "app-tooltip"
        parent: host.target // qmllint disable unqualified
        visible: true
        delay: host.delay // qmllint disable unqualified
        text: host.text // qmllint disable unqualified
        x: (parent ? parent.width - implicitWidth : 0) / 2
        y: host.below ? (parent ? parent.height : 0) + 6 // qmllint disable unqualified
                      : host.aboveY >= 0 ? Math.max(0, host.aboveY - implicitHeight - 6) // qmllint disable unqualified
                                            : -implicitHeight - 6
        padding: 0
        leftPadding: 10
        rightPadding: 10
        topPadding: 6
        bottomPadding: 6
        margins: 8
        contentItem: Text {
            objectName: "app-tooltip-text"
            textFormat: Text.PlainText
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
}
