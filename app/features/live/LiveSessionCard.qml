import QtQuick
import Velmora

// This session's peaks and the bytes moved since the app started.
GlassCard {
    id: card
    property real peakRx: 0
    property real peakTx: 0
    property real sessionBytes: 0
    property bool bits: false
    height: row.implicitHeight + topPadding + bottomPadding

    component Stat: Column {
        id: stat
        property string value: ""
        property string label: ""
        spacing: 4
        Text {
            textFormat: Text.PlainText
            width: stat.width
            horizontalAlignment: Text.AlignHCenter
            text: stat.value
            font: Theme.tabular(TextFit.styled(Theme.titleMedium, { weight: Font.ExtraBold, scale: TextFit.platformScale }))
            color: Theme.onSurface
            maximumLineCount: 1
            fontSizeMode: Text.HorizontalFit
            minimumPixelSize: 8
        }
        WordWrapText {
            width: stat.width
            horizontalAlignment: Text.AlignHCenter
            text: stat.label
            style: Theme.labelMedium
            color: Theme.onSurfaceVariant
        }
    }

    Row {
        id: row
        width: parent.width
        readonly property real third: width / 3
        Stat { objectName: "session-peak-down"; width: row.third; value: Format.formatLiveSpeed(card.bits, card.peakRx).text; label: "Peak \u2193" }
        Stat { objectName: "session-peak-up"; width: row.third; value: Format.formatLiveSpeed(card.bits, card.peakTx).text; label: "Peak \u2191" }
        Stat { objectName: "session-bytes"; width: row.third; value: Format.formatBytes(card.sessionBytes); label: "Transferred" }
    }
}
