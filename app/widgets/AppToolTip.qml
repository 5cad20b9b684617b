import QtQuick
import QtQuick.Controls.Basic

// A tooltip that shows its text as plain text; the style's shared tooltip (the attached
// ToolTip.text) guesses markup from the text, so any tag in it would be rendered.
ToolTip {
    id: tip
    contentItem: Text {
        textFormat: Text.PlainText
        text: tip.text
        font: tip.font
        wrapMode: Text.Wrap
        color: tip.palette.toolTipText
    }
}
