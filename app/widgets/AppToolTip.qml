import QtQuick
import QtQuick.Controls.Basic

// A tooltip for the item it is declared in, made only while `shown` and showing its text as
// plain text: the style's shared tooltip (the attached ToolTip.text) guesses markup from the
// text, so any tag in it would be rendered. Nothing of it exists while it is not shown.
Loader {
    id: host
    property string text: ""
    property int delay: 0
    property bool shown: false
    readonly property Item target: parent
    active: shown && text !== ""
    // The component is made in this file's context, so `host` resolves; qmllint reads the
    // component as a scope of its own.
    sourceComponent: ToolTip {
        id: tip
        parent: host.target // qmllint disable unqualified
        visible: true
        delay: host.delay // qmllint disable unqualified
        text: host.text // qmllint disable unqualified
        contentItem: Text {
            textFormat: Text.PlainText
            text: tip.text
            font: tip.font
            wrapMode: Text.Wrap
            color: tip.palette.toolTipText
        }
    }
}
