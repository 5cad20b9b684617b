import QtQuick
import Velmora

// A live speed that rolls to each new value (900 ms), number and unit on one baseline.
Row {
    id: speed
    property real value: 0      // bytes per second
    property bool bits: false
    property real size: 36
    spacing: 6
    RollingValue { id: roll; value: speed.value; duration: Theme.figureRollMs }
    readonly property string formatted: Format.formatLiveSpeed(speed.bits, roll.shown).text
    readonly property int cut: formatted.lastIndexOf(" ")
    Text {
        id: number
        textFormat: Text.PlainText
        text: speed.cut > 0 ? speed.formatted.substring(0, speed.cut) : speed.formatted
        color: Theme.onSurface
        objectName: "speed-number"
        font.family: Theme.tabularBodyFamily  // digits of one width, so rolling does not jiggle
        font.pixelSize: Math.round(speed.size * TextFit.platformScale)
        font.bold: true
        lineHeight: 1
    }
    Text {
        textFormat: Text.PlainText
        anchors.baseline: number.baseline
        text: speed.cut > 0 ? speed.formatted.substring(speed.cut + 1) : ""
        color: Theme.alpha(Theme.onSurface, 0.7)
        font: TextFit.styled(Theme.titleSmall, { weight: Font.DemiBold, scale: TextFit.platformScale })
    }
}
