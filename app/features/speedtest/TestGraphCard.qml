pragma ComponentBehavior: Bound
import QtQuick
import Velmora

// The live chart while a test runs; both directions side by side once it is done.
GlassCard {
    id: card
    objectName: "graph-card"
    property var test: null
    property int unit: 0
    readonly property int phase: test ? test.phase : TestPhase.Idle
    readonly property bool done: phase === TestPhase.Done
    readonly property bool up: phase === TestPhase.Upload
    readonly property var samples: test ? (up ? test.upSamples : test.downSamples) : []
    readonly property color tone: up ? Theme.upload : Theme.download
    implicitHeight: (done ? doneBody.implicitHeight : liveBody.implicitHeight) + topPadding + bottomPadding

    function asList(v) { return v ? Array.from(v) : [] }

    Column {
        id: liveBody
        visible: !card.done
        width: parent.width
        spacing: 12
        Item {
            width: parent.width
            height: title.implicitHeight
            Text {
                id: title
                textFormat: Text.PlainText
                text: "Live speed"
                color: Theme.onSurface
                font: TextFit.styled(Theme.titleSmall, { weight: Font.Bold, scale: TextFit.platformScale })
            }
            Row {
                objectName: "graph-legend"
                visible: card.phase === TestPhase.Download || card.phase === TestPhase.Upload
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                spacing: 6
                Rectangle { width: 8; height: 8; radius: 4; color: card.tone; anchors.verticalCenter: parent.verticalCenter }
                Text {
                    textFormat: Text.PlainText
                    text: card.up ? "Upload" : "Download"
                    color: Theme.onSurfaceVariant
                    font: TextFit.styled(Theme.labelMedium, { scale: TextFit.platformScale })
                    anchors.verticalCenter: parent.verticalCenter
                }
            }
        }
        Item {
            width: parent.width
            height: 90
            AreaChart {
                objectName: "graph-chart"
                anchors.fill: parent
                visible: card.samples.length > 1 && card.phase !== TestPhase.Latency
                series: visible ? [card.asList(card.samples)] : []
                colors: [card.tone]
                textColor: Theme.onSurfaceVariant
                semanticLabel: "Live speed"
            }
            Text {
                textFormat: Text.PlainText
                objectName: "graph-waiting"
                anchors.centerIn: parent
                visible: !(card.samples.length > 1 && card.phase !== TestPhase.Latency)
                text: card.phase === TestPhase.Latency ? "Measuring latency\u2026" : "Starting\u2026"
                color: Theme.onSurfaceVariant
                font: TextFit.styled(Theme.bodyMedium, { scale: TextFit.platformScale })
            }
        }
    }

    Row {
        id: doneBody
        visible: card.done
        width: parent.width
        spacing: 16
        Repeater {
            model: [
                { key: "down", label: "Download", icon: "arrow-down", tone: Theme.download,
                  samples: card.test ? card.asList(card.test.downSamples) : [],
                  value: card.test ? card.test.download : null },
                { key: "up", label: "Upload", icon: "arrow-up", tone: Theme.upload,
                  samples: card.test ? card.asList(card.test.upSamples) : [],
                  value: card.test ? card.test.upload : null }
            ]
            delegate: Column {
                id: metric
                required property var modelData
                width: (doneBody.width - 16) / 2
                spacing: 8
                Item {
                    width: parent.width
                    height: Math.max(label.implicitHeight, number.implicitHeight)
                    Row {
                        id: label
                        spacing: 4
                        anchors.verticalCenter: parent.verticalCenter
                        AppIcon { icon: metric.modelData.icon; size: 16; strokeWidth: 2.4; color: metric.modelData.tone; anchors.verticalCenter: parent.verticalCenter }
                        Text { textFormat: Text.PlainText; text: metric.modelData.label; color: Theme.onSurfaceVariant; font: TextFit.styled(Theme.labelLarge, { scale: TextFit.platformScale }); anchors.verticalCenter: parent.verticalCenter }
                    }
                    Text {
                        id: number
                        textFormat: Text.PlainText
                        objectName: "graph-done-" + metric.modelData.key
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        text: metric.modelData.value === undefined || metric.modelData.value === null ? ""
                              : Format.formatTestSpeed(card.unit, metric.modelData.value).value
                        color: Theme.onSurface
                        font: TextFit.styled(Theme.titleMedium, { weight: Font.ExtraBold, scale: TextFit.platformScale })
                    }
                }
                Item {
                    width: parent.width
                    height: 64
                    AreaChart {
                        anchors.fill: parent
                        visible: metric.modelData.samples.length >= 2
                        series: visible ? [metric.modelData.samples] : []
                        colors: [metric.modelData.tone]
                        textColor: Theme.onSurfaceVariant
                        semanticLabel: metric.modelData.label
                    }
                    Text {
                        textFormat: Text.PlainText
                        objectName: "graph-none-" + metric.modelData.key
                        anchors.centerIn: parent
                        visible: metric.modelData.samples.length < 2
                        text: "\u2014"
                        color: Theme.onSurfaceVariant
                        font: TextFit.styled(Theme.titleMedium, { scale: TextFit.platformScale })
                    }
                }
            }
        }
    }
}
