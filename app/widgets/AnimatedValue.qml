import QtQuick
import Velmora

// A byte count that rolls to each new value and is shown through `format`.
Text {
    id: animated
    property real value: 0
    property var format: function(v) { return App.formatBytes(v) }
    property int duration: 700
    property font style: Theme.bodyMedium
    RollingValue { id: roll; value: animated.value; duration: animated.duration }
    text: format(roll.shown)
    font: Theme.tabular(style)
    color: Theme.onSurface
    wrapMode: maximumLineCount === 1 ? Text.NoWrap : Text.WordWrap
}
