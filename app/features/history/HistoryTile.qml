pragma ComponentBehavior: Bound
import QtQuick
import Velmora

// One saved result in the history list: network and time, then download, upload and ping on
// one line, or wrapped into chips when large text does not leave room for one line.
GlassCard {
    id: tile
    property var result: null
    property int unit: 0
    property bool selected: false
    pressable: true
    borderColor: selected ? Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.7) : "transparent"

    readonly property real inner: width - leftPadding - rightPadding
    // The figures are drawn at the system's text size. The one-line rule takes their styles and
    // reads the scale itself; the scale is named here so that the answer follows a change.
    readonly property font speedStyle: Theme.tabular(TextFit.styled(Theme.titleSmall, { weight: Font.ExtraBold }))
    readonly property font pingStyle: Theme.labelLarge
    readonly property font speedFont: TextFit.styled(speedStyle, { scale: TextFit.platformScale })
    readonly property font pingFont: TextFit.styled(pingStyle, { scale: TextFit.platformScale })
    readonly property font metaFont: TextFit.styled(Theme.labelMedium, { scale: TextFit.platformScale })
    readonly property bool oneLine: inner <= 0 || TextFit.platformScale <= 1
        || HistoryPage.tileFitsOneLine(inner, unit, speedStyle, pingStyle)

    readonly property string whenText: result ? Format.formatWhen(result.at, ResultText.use24Hour(), true) : ""
    readonly property string netText: result ? Format.networkLabel(result.net) : ""
    readonly property string downText: result ? Format.formatTestSpeed(unit, result.download).text : ""
    readonly property string upText: result ? Format.formatTestSpeed(unit, result.upload).text : ""
    readonly property string pingText: result ? Format.formatMs(result.ping) + " ms" : ""

    // Only the layout in use is made (a list's first frame makes every row it shows): each is
    // a repeater of one or none, since a Loader's component may not read this file's ids.
    Repeater {
        model: tile.oneLine ? 1 : 0
        delegate: Column {
            width: tile.inner
            spacing: 12
            Item {
                width: parent.width
                height: Math.max(16, netLabel.implicitHeight)
                AppIcon { icon: tile.result ? TextFit.networkIcon(tile.result.net) : "globe"; size: 16; color: Theme.onSurfaceVariant; anchors.verticalCenter: parent.verticalCenter }
                Text {
                    id: netLabel
                    textFormat: Text.PlainText
                    x: 22
                    width: parent.width - x - timeLabel.implicitWidth - 8
                    anchors.verticalCenter: parent.verticalCenter
                    text: tile.netText
                    color: Theme.onSurfaceVariant
                    font: tile.metaFont
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
                Text {
                    id: timeLabel
                    textFormat: Text.PlainText
                    objectName: "history-tile-time"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    text: tile.whenText
                    color: Theme.onSurfaceVariant
                    font: tile.metaFont
                }
            }
            Row {
                width: parent.width
                readonly property real part: width / 11
                Figure { objectName: "history-tile-download"; width: parent.part * 4; icon: "arrow-down"; tone: Theme.download; text: tile.downText; font: tile.speedFont; gap: 8 }
                Figure { width: parent.part * 4; icon: "arrow-up"; tone: Theme.upload; text: tile.upText; font: tile.speedFont; gap: 8 }
                Figure { width: parent.part * 3; icon: "timer"; tone: Theme.ping; text: tile.pingText; font: tile.pingFont; alignRight: true }
            }
        }
    }

    Repeater {
        model: tile.oneLine ? 0 : 1
        delegate: Column {
            width: tile.inner
            objectName: "history-tile-wrapped"
            spacing: 10
            // The network and the time at the two ends of a line; the time goes below when both
            // do not fit side by side.
            Item {
                id: metaLine
                width: parent.width
                readonly property bool sideBySide: netChip.width + 8 + wrapTime.implicitWidth <= width
                height: sideBySide ? Math.max(netChip.height, wrapTime.height) : netChip.height + 6 + wrapTime.height
                Chip {
                    id: netChip
                    y: metaLine.sideBySide ? (metaLine.height - height) / 2 : 0
                    room: metaLine.width
                    icon: tile.result ? TextFit.networkIcon(tile.result.net) : "globe"
                    tone: Theme.onSurfaceVariant
                    text: tile.netText
                    font: tile.metaFont
                    textTone: Theme.onSurfaceVariant
                }
                Text {
                    id: wrapTime
                    textFormat: Text.PlainText
                    objectName: "history-tile-wrapped-time"
                    x: metaLine.sideBySide ? metaLine.width - width : 0
                    y: metaLine.sideBySide ? (metaLine.height - height) / 2 : netChip.height + 6
                    width: Math.min(implicitWidth, metaLine.width)
                    text: tile.whenText
                    color: Theme.onSurfaceVariant
                    font: tile.metaFont
                    fontSizeMode: Text.HorizontalFit
                    minimumPixelSize: 8
                }
            }
            Flow {
                id: figures
                width: parent.width
                spacing: 16
                Chip { room: figures.width; icon: "arrow-down"; tone: Theme.download; text: tile.downText; font: tile.speedFont }
                Chip { room: figures.width; icon: "arrow-up"; tone: Theme.upload; text: tile.upText; font: tile.speedFont }
                Chip { room: figures.width; icon: "timer"; tone: Theme.ping; text: tile.pingText; font: tile.pingFont }
            }
        }
    }

    component Figure: Item {
        id: fig
        property string icon
        property color tone
        property string text
        property font font
        property real gap: 0
        property bool alignRight: false
        height: Math.max(16, figText.implicitHeight)
        AppIcon { id: figIcon; icon: fig.icon; size: 16; strokeWidth: 2.4; color: fig.tone; anchors.verticalCenter: parent.verticalCenter }
        Text {
            id: figText
            textFormat: Text.PlainText
            x: 20
            width: parent.width - x - fig.gap
            anchors.verticalCenter: parent.verticalCenter
            horizontalAlignment: fig.alignRight ? Text.AlignRight : Text.AlignLeft
            text: fig.text
            color: Theme.onSurface
            font: fig.font
            fontSizeMode: Text.HorizontalFit
            minimumPixelSize: 8
            maximumLineCount: 1
        }
    }
    // The icon and the text on one line, the text shrinking where the pair is wider than `room`.
    component Chip: Row {
        id: chip
        property string icon
        property color tone
        property color textTone: Theme.onSurface
        property string text
        property font font
        property real room: 0
        spacing: 4
        AppIcon { icon: chip.icon; size: 16; strokeWidth: 2.4; color: chip.tone; anchors.verticalCenter: parent.verticalCenter }
        Text {
            textFormat: Text.PlainText
            width: chip.room > 0 ? Math.min(implicitWidth, chip.room - 16 - chip.spacing) : implicitWidth
            text: chip.text
            color: chip.textTone
            font: chip.font
            fontSizeMode: Text.HorizontalFit
            minimumPixelSize: 8
            anchors.verticalCenter: parent.verticalCenter
        }
    }
}
