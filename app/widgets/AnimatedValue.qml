import QtQuick
import Velmora

// A byte count that rolls to each new value and is shown through format() (a type built on
// this one may declare its own).
Text {
    id: animated
    textFormat: Text.PlainText
    property real value: 0
    property int duration: 700
    property font style: Theme.bodyMedium
    RollingValue { id: roll; value: animated.value; duration: animated.duration }
    text: animated.format(roll.shown)
    function format(v) { return Format.formatBytes(v) }
    font: Theme.tabular(TextFit.styled(style, { scale: TextFit.platformScale }))
    color: Theme.onSurface
    wrapMode: maximumLineCount === 1 ? Text.NoWrap : Text.WordWrap
}
