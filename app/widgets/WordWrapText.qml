import QtQuick
import Velmora

// Text that wraps between words but never inside one: when the widest word does not fit the
// width, the whole text's scale shrinks (at most six steps).
Text {
    id: t
    textFormat: Text.PlainText
    property font style: Theme.bodyMedium
    readonly property real fitScale: width > 0 ? TextFit.wordScale(text, style, width, TextFit.platformScale) : TextFit.platformScale
    font.family: style.family
    font.weight: style.weight
    font.letterSpacing: style.letterSpacing
    font.underline: style.underline
    font.pixelSize: Math.max(1, (style.pixelSize > 0 ? style.pixelSize : 14) * fitScale)
    wrapMode: Text.WordWrap
    color: Theme.onSurface
}
