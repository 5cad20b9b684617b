import QtQuick
import Velmora

// The live page's hero card: download and upload now, the live chart of the last samples,
// and the chart's time labels.
GlassCard {
    id: hero
    property real rx: 0
    property real tx: 0
    property bool bits: false
    property var rxHistory: []
    property var txHistory: []
    property real chartHeight: LayoutRules.liveChartHeight
    // Traffic below this many bytes per second leaves the arrows still.
    readonly property real movingAbove: 2048

    // One live sample: the arrows apply their motion rules again.
    function update() {
        downArrow.update()
        upArrow.update()
    }

    height: column.implicitHeight + topPadding + bottomPadding

    Column {
        id: column
        width: parent.width
        spacing: 12

        Row {
            id: directions
            width: parent.width
            readonly property real half: (width - 17) / 2
            Column {
                width: directions.half
                spacing: 6
                Row {
                    spacing: 8
                    LiveBouncingArrow {
                        id: downArrow
                        objectName: "live-download-arrow"
                        icon: "arrow-down"
                        tint: Theme.download
                        moving: hero.rx > hero.movingAbove
                    }
                    WordWrapText {
                        anchors.verticalCenter: parent.verticalCenter
                        text: "Download"
                        style: TextFit.styled(Theme.labelLarge, { weight: Font.Bold })
                        color: Theme.onSurfaceVariant
                        maximumLineCount: 1
                    }
                }
                Item {
                    width: parent.width
                    height: downSpeed.implicitHeight * downSpeed.scale
                    SpeedText {
                        id: downSpeed
                        objectName: "live-download-speed"
                        value: hero.rx
                        bits: hero.bits
                        size: 36
                        transformOrigin: Item.TopLeft
                        scale: implicitWidth > parent.width ? parent.width / implicitWidth : 1
                    }
                }
            }
            Item {
                width: 17
                height: parent.height
                Rectangle { anchors.centerIn: parent; width: 1; height: parent.height - 8; color: Theme.hairline }
            }
            Column {
                width: directions.half
                spacing: 6
                Row {
                    spacing: 8
                    LiveBouncingArrow {
                        id: upArrow
                        objectName: "live-upload-arrow"
                        icon: "arrow-up"
                        tint: Theme.upload
                        moving: hero.tx > hero.movingAbove
                    }
                    WordWrapText {
                        anchors.verticalCenter: parent.verticalCenter
                        text: "Upload"
                        style: TextFit.styled(Theme.labelLarge, { weight: Font.Bold })
                        color: Theme.onSurfaceVariant
                        maximumLineCount: 1
                    }
                }
                Item {
                    width: parent.width
                    height: upSpeed.implicitHeight * upSpeed.scale
                    SpeedText {
                        id: upSpeed
                        objectName: "live-upload-speed"
                        value: hero.tx
                        bits: hero.bits
                        size: 36
                        transformOrigin: Item.TopLeft
                        scale: implicitWidth > parent.width ? parent.width / implicitWidth : 1
                    }
                }
            }
        }

        AreaChart {
            objectName: "live-chart"
            width: parent.width
            height: hero.chartHeight
            series: [hero.rxHistory, hero.txHistory]
            colors: [Theme.download, Theme.upload]
            scrolling: true
            minMax: 51200
            grid: true
            textColor: Theme.onSurfaceVariant
            semanticLabel: "Live speed over the last 60 seconds. Now: download " + Format.formatLiveSpeed(hero.bits, hero.rx).text
                           + ", upload " + Format.formatLiveSpeed(hero.bits, hero.tx).text
        }

        Item {
            width: parent.width
            height: ago.implicitHeight
            Text {
                id: ago
                textFormat: Text.PlainText
                text: "60s ago"
                font: TextFit.styled(Theme.labelSmall, { scale: TextFit.platformScale })
                color: Theme.onSurfaceVariant
            }
            Text {
                textFormat: Text.PlainText
                anchors.right: parent.right
                text: "now"
                font: TextFit.styled(Theme.labelSmall, { weight: Font.Bold, scale: TextFit.platformScale })
                color: Theme.accentText
            }
        }
    }
}
