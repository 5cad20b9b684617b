pragma ComponentBehavior: Bound
import QtQuick
import Velmora

// The means over every saved result: one row of three tiles, or a list when they do not fit.
GlassCard {
    id: card
    objectName: "history-averages"
    property HistoryController history: null
    property int unit: 0
    readonly property int count: history ? history.count : 0
    implicitHeight: body.implicitHeight + topPadding + bottomPadding

    readonly property var entries: [
        { key: "download", icon: "arrow-down", tone: Theme.download, label: "Download",
          value: Format.formatTestSpeed(unit, history ? history.avgDownload : 0).text },
        { key: "upload", icon: "arrow-up", tone: Theme.upload, label: "Upload",
          value: Format.formatTestSpeed(unit, history ? history.avgUpload : 0).text },
        { key: "ping", icon: "timer", tone: Theme.ping, label: "Ping",
          value: Format.formatMs(history ? history.avgPing : 0) + " ms" }
    ]
    readonly property real inner: width - leftPadding - rightPadding
    readonly property real cell: inner / 3 - 8
    readonly property font valueStyle: Theme.tabular(TextFit.styled(Theme.titleMedium, { weight: Font.ExtraBold }))
    // The tiles' scale: the system's text size, less where the values or labels do not fit a cell.
    readonly property real fitScale: cell <= 0 ? TextFit.platformScale
        : TextFit.minScaler(TextFit.fit(entries.map(e => e.value), valueStyle, cell, TextFit.platformScale),
                            TextFit.fit(entries.map(e => e.label), Theme.labelSmall, cell, TextFit.platformScale))
    readonly property bool asRow: Math.round(fitScale * 100) >= 0.85 * Math.round(TextFit.platformScale * 100)

    Column {
        id: body
        width: parent.width
        spacing: 14
        Text {
            textFormat: Text.PlainText
            objectName: "averages-heading"
            width: parent.width
            elide: Text.ElideRight
            text: "Averages \u00B7 " + card.count + " " + (card.count === 1 ? "test" : "tests")
            color: Theme.onSurfaceVariant
            font: TextFit.styled(Theme.labelLarge, { weight: Font.Bold, scale: TextFit.platformScale })
        }
        Row {
            visible: card.asRow
            width: parent.width
            Repeater {
                model: card.entries
                delegate: Item {
                    id: cellEntry
                    required property var modelData
                    width: card.inner / 3
                    height: tile.implicitHeight
                    StatTile {
                        id: tile
                        objectName: "averages-tile-" + cellEntry.modelData.key
                        x: 4
                        width: parent.width - 8
                        icon: cellEntry.modelData.icon
                        color: cellEntry.modelData.tone
                        value: cellEntry.modelData.value
                        label: cellEntry.modelData.label
                        textScale: card.fitScale
                    }
                }
            }
        }
        Column {
            objectName: "averages-list"
            visible: !card.asRow
            width: parent.width
            spacing: 10
            Repeater {
                model: card.asRow ? [] : card.entries
                delegate: Row {
                    id: lineEntry
                    required property var modelData
                    width: parent.width
                    spacing: 12
                    Rectangle {
                        width: 36; height: 36; radius: 18
                        color: Qt.rgba(lineEntry.modelData.tone.r, lineEntry.modelData.tone.g, lineEntry.modelData.tone.b, 0.14)
                        AppIcon { anchors.centerIn: parent; icon: lineEntry.modelData.icon; size: 18; strokeWidth: 2; color: lineEntry.modelData.tone }
                    }
                    // Label and value at the two ends of the line, 8 apart at the least;
                    // the value goes below the label when both do not fit side by side.
                    Item {
                        id: pair
                        width: parent.width - 48
                        anchors.verticalCenter: parent.verticalCenter
                        readonly property bool sideBySide: entryLabel.implicitWidth + 8 + entryValue.width <= width
                        height: sideBySide ? Math.max(entryLabel.height, entryValue.height) : entryLabel.height + entryValue.height
                        Text {
                            id: entryLabel
                            textFormat: Text.PlainText
                            objectName: "averages-label-" + lineEntry.modelData.key
                            y: pair.sideBySide ? (pair.height - height) / 2 : 0
                            text: lineEntry.modelData.label
                            color: Theme.onSurfaceVariant
                            font: TextFit.styled(Theme.bodyMedium, { scale: TextFit.platformScale })
                        }
                        Text {
                            id: entryValue
                            textFormat: Text.PlainText
                            objectName: "averages-value-" + lineEntry.modelData.key
                            x: pair.sideBySide ? pair.width - width : 0
                            y: pair.sideBySide ? (pair.height - height) / 2 : entryLabel.height
                            text: lineEntry.modelData.value
                            color: Theme.onSurface
                            font: TextFit.styled(card.valueStyle, { scale: TextFit.platformScale })
                            fontSizeMode: Text.HorizontalFit
                            minimumPixelSize: 8
                            width: Math.min(implicitWidth, pair.width)
                        }
                    }
                }
            }
        }
    }
}
