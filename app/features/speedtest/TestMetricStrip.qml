pragma ComponentBehavior: Bound
import QtQuick
import Velmora

// Ping, jitter, download and upload side by side; the running phase's cell is highlighted.
GlassCard {
    id: strip
    objectName: "metric-strip"
    property var test: null
    property int unit: 0
    readonly property int phase: test ? test.phase : TestPhase.Idle
    readonly property string unitText: unit === 1 ? "MB/s" : "Mbps"
    padding: 8
    implicitHeight: cells.implicitHeight + topPadding + bottomPadding

    function opt(v) { return v === undefined || v === null ? null : v }
    readonly property var cellData: [
        { key: "ping", label: "Ping", icon: "timer", tone: Theme.ping, unitText: "ms",
          value: Format.formatMs(test ? opt(test.ping) : null), lit: 1 },
        { key: "jitter", label: "Jitter", icon: "activity", tone: Theme.ping, unitText: "ms",
          value: Format.formatMs(test ? opt(test.jitter) : null), lit: -1 },
        { key: "down", label: "Down", icon: "arrow-down", tone: Theme.download, unitText: unitText,
          value: test && opt(test.download) !== null ? Format.formatTestSpeed(unit, test.download).value : "--", lit: 2 },
        { key: "up", label: "Up", icon: "arrow-up", tone: Theme.upload, unitText: unitText,
          value: test && opt(test.upload) !== null ? Format.formatTestSpeed(unit, test.upload).value : "--", lit: 3 }
    ]

    // Every cell shares one text scale: the labels, a wide sample value and the units must fit.
    readonly property real cellWidth: (width - leftPadding - rightPadding - 3) / 4 - 8
    readonly property font labelFont: TextFit.styled(Theme.labelMedium, { weight: Font.Bold })
    readonly property font valueFont: TextFit.styled(Theme.headlineSmall, { weight: Font.ExtraBold })
    readonly property font unitFont: Theme.labelSmall
    readonly property real textScale: cellWidth <= 0 ? TextFit.platformScale : Math.min(
        TextFit.fit(["Ping", "Jitter", "Down", "Up"], labelFont, cellWidth - 16, TextFit.platformScale),
        TextFit.fit(["888.8"], valueFont, cellWidth, TextFit.platformScale),
        TextFit.fit(["ms", unitText], unitFont, cellWidth, TextFit.platformScale))
    function scaled(f, s) { return TextFit.styled(f, { pixelSize: Math.max(1, Math.round(f.pixelSize * s)) }) }

    readonly property int litIndex: phase === TestPhase.Latency ? 0 : phase === TestPhase.Download ? 2
                                  : phase === TestPhase.Upload ? 3 : -1

    Rectangle {
        id: highlight
        objectName: "metric-highlight"
        visible: strip.litIndex >= 0
        readonly property var cell: strip.litIndex >= 0 ? cells.children[strip.litIndex] : null
        x: cell ? cell.x : 0
        width: cell ? cell.width : 0
        height: cells.height
        radius: 12
        readonly property color tone: strip.litIndex >= 0 ? strip.cellData[strip.litIndex].tone : "transparent"
        color: Qt.rgba(tone.r, tone.g, tone.b, 0.14)
        Behavior on x { NumberAnimation { duration: Theme.stateChangeMs; easing.type: Easing.OutCubic } }
        Behavior on color { ColorAnimation { duration: Theme.stateChangeMs } }
    }

    Row {
        id: cells
        width: parent.width
        Repeater {
            model: 4
            delegate: Row {
                id: cellRow
                required property int index
                readonly property var d: strip.cellData[index]
                width: (cells.width - 3) / 4 + (index < 3 ? 1 : 0)
                Column {
                    objectName: "metric-" + cellRow.d.key
                    width: (cells.width - 3) / 4
                    topPadding: 10
                    bottomPadding: 10
                    spacing: 2
                    Row {
                        anchors.horizontalCenter: parent.horizontalCenter
                        spacing: 4
                        AppIcon { icon: cellRow.d.icon; size: 14; strokeWidth: 2.4; color: cellRow.d.tone; anchors.verticalCenter: parent.verticalCenter }
                        Text {
                            textFormat: Text.PlainText
                            text: cellRow.d.label
                            color: Theme.onSurfaceVariant
                            font: strip.scaled(strip.labelFont, strip.textScale)
                            anchors.verticalCenter: parent.verticalCenter
                        }
                    }
                    Item {
                        width: parent.width
                        height: valueText.implicitHeight
                        Text {
                            id: valueText
                            textFormat: Text.PlainText
                            objectName: "metric-value-" + cellRow.d.key
                            anchors.horizontalCenter: parent.horizontalCenter
                            text: cellRow.d.value
                            color: Theme.onSurface
                            font: Theme.tabular(strip.scaled(strip.valueFont, strip.textScale))
                            // A new value cross-fades.
                            Behavior on text {
                                SequentialAnimation {
                                    NumberAnimation { target: valueText; property: "opacity"; to: 0.35; duration: 100 }
                                    PropertyAction {}
                                    NumberAnimation { target: valueText; property: "opacity"; to: 1; duration: 150 }
                                }
                            }
                        }
                    }
                    Text {
                        textFormat: Text.PlainText
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: cellRow.d.unitText
                        color: Theme.onSurfaceVariant
                        font: strip.scaled(strip.unitFont, strip.textScale)
                    }
                }
                Rectangle {
                    visible: cellRow.index < 3
                    width: 1
                    height: 36
                    anchors.verticalCenter: parent.verticalCenter
                    color: Theme.hairline
                }
            }
        }
    }
}
