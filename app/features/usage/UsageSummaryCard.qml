pragma ComponentBehavior: Bound
import QtQuick
import Velmora

// The period's summary: the ring of its two parts with the total in the middle, and the
// legend of sums and the average.
GlassCard {
    id: card
    objectName: "usage-summary"
    required property UsageScreenState usage
    readonly property real contentWidth: width - leftPadding - rightPadding
    readonly property real side: Math.max(88, Math.min(116, contentWidth * 0.36))
    readonly property real gap: contentWidth >= 300 ? 20 : 14
    readonly property bool split: usage.split
    readonly property int filter: usage.effectiveFilter

    height: Math.max(side, legend.height) + topPadding + bottomPadding

    // The ring's values: mobile and Wi‑Fi while split, else received and sent.
    readonly property real valueA: split ? (filter === NetFilter.Wifi ? 0 : usage.mobileSum) : usage.receivedSum
    readonly property real valueB: split ? (filter === NetFilter.Mobile ? 0 : usage.wifiSum) : usage.sentSum

    readonly property var rows: {
        const r = []
        if (split) {
            if (filter !== NetFilter.Wifi) r.push({ color: Theme.accent, label: "Mobile", value: Format.formatBytes(usage.mobileSum) })
            if (filter !== NetFilter.Mobile) r.push({ color: Theme.upload, label: "Wi\u2011Fi & Ethernet", value: Format.formatBytes(usage.wifiSum) })
        } else {
            r.push({ color: Theme.accent, label: "Download", value: Format.formatBytes(usage.receivedSum) })
            r.push({ color: Theme.upload, label: "Upload", value: Format.formatBytes(usage.sentSum) })
        }
        r.push({ color: Theme.onSurfaceVariant, label: usage.averageLabel, value: Format.formatBytes(usage.average), muted: true })
        return r
    }

    // Entrance: once, when first built.
    opacity: entrance.value
    transform: Translate { y: (1 - entrance.value) * card.height * 0.1 }
    PacedProgress { id: entrance; duration: 400; Component.onCompleted: restart() }

    // The ring's progress starts over when the period or the filter changes.
    PacedProgress { id: grow; duration: 1000; Component.onCompleted: restart() }
    readonly property string ringKey: usage.title + "|" + filter
    onRingKeyChanged: grow.restart()
    function ringLabelFor(a, b, split) { return usage.ringLabel() }

    Row {
        width: parent.width
        spacing: card.gap
        Item {
            width: card.side
            height: card.side
            anchors.verticalCenter: parent.verticalCenter
            UsageRing {
                id: ring
                objectName: "usage-ring"
                anchors.fill: parent
                first: card.valueA
                second: card.valueB
                firstColor: Theme.accent
                secondColor: Theme.upload
                trackColor: Qt.rgba(Theme.onSurface.r, Theme.onSurface.g, Theme.onSurface.b, 0.07)
                progress: grow.value
                Accessible.role: Accessible.Graphic
                Accessible.name: card.ringLabelFor(card.valueA, card.valueB, card.split)
            }
            Column {
                anchors.centerIn: parent
                width: card.side - 36
                Text {
                    textFormat: Text.PlainText
                    objectName: "usage-total"
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    text: Format.formatBytes(card.usage.total * grow.value)
                    font: TextFit.styled(Theme.titleMedium, { weight: Font.ExtraBold, scale: TextFit.platformScale })
                    color: Theme.onSurface
                    maximumLineCount: 1
                    fontSizeMode: Text.HorizontalFit
                    minimumPixelSize: 8
                }
                Text {
                    textFormat: Text.PlainText
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    text: "total"
                    font: TextFit.styled(Theme.labelSmall, { scale: TextFit.platformScale })
                    color: Theme.onSurfaceVariant
                }
            }
        }

        // Legend: side by side when every row fits, else each label above its value.
        Column {
            id: legend
            objectName: "usage-legend"
            width: card.contentWidth - card.side - card.gap
            anchors.verticalCenter: parent.verticalCenter
            spacing: 10
            FontMetrics { id: labelMetrics; font: TextFit.styled(Theme.bodyMedium, { scale: TextFit.platformScale }) }
            FontMetrics { id: valueMetrics; font: TextFit.styled(Theme.bodyMedium, { weight: Font.ExtraBold, scale: TextFit.platformScale }) }
            readonly property bool stacked: {
                for (const row of card.rows) {
                    let widest = 0
                    for (const w of row.label.split(/\s+/)) widest = Math.max(widest, labelMetrics.advanceWidth(w))
                    if (widest + 26 + valueMetrics.advanceWidth(row.value) > width) return true
                }
                return false
            }
            Repeater {
                model: card.rows
                delegate: Item {
                    id: line
                    required property var modelData
                    objectName: "legend-" + modelData.label
                    width: legend.width
                    height: legend.stacked ? stackedColumn.height : Math.max(10, sideLabel.height, sideValue.height)
                    Rectangle {
                        width: 10; height: 10; radius: 5
                        color: line.modelData.color
                        y: legend.stacked ? Math.max(0, 0.7 * Theme.bodyMedium.pixelSize * TextFit.platformScale - 5)
                                          : (line.height - height) / 2
                    }
                    // Side by side.
                    WordWrapText {
                        id: sideLabel
                        visible: !legend.stacked
                        x: 18
                        width: line.width - 18 - 8 - sideValue.implicitWidth
                        anchors.verticalCenter: parent.verticalCenter
                        text: line.modelData.label
                        style: Theme.bodyMedium
                        color: line.modelData.muted ? Theme.onSurfaceVariant : Theme.onSurface
                    }
                    Text {
                        id: sideValue
                        textFormat: Text.PlainText
                        visible: !legend.stacked
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        text: line.modelData.value
                        font: TextFit.styled(Theme.bodyMedium, { weight: Font.ExtraBold, scale: TextFit.platformScale })
                        color: Theme.onSurface
                    }
                    // Stacked.
                    Column {
                        id: stackedColumn
                        visible: legend.stacked
                        x: 18
                        width: line.width - 18
                        WordWrapText {
                            width: parent.width
                            text: line.modelData.label
                            style: Theme.bodyMedium
                            color: line.modelData.muted ? Theme.onSurfaceVariant : Theme.onSurface
                        }
                        Text {
                            textFormat: Text.PlainText
                            width: parent.width
                            text: line.modelData.value
                            font: TextFit.styled(Theme.bodyMedium, { weight: Font.ExtraBold, scale: TextFit.platformScale })
                            color: Theme.onSurface
                            maximumLineCount: 1
                            fontSizeMode: Text.HorizontalFit
                            minimumPixelSize: 8
                        }
                    }
                }
            }
        }
    }
}
