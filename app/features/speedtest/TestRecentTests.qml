pragma ComponentBehavior: Bound
import QtQuick
import Velmora

// The six newest results beside the idle ring, or a description when there are none.
Column {
    id: recent
    objectName: "recent-tests"
    property var history: null
    property int unit: 0
    readonly property var items: history ? history.items : []
    readonly property var shown: items.slice(0, 6)
    readonly property string unitText: unit === 1 ? "MB/s" : "Mbps"
    readonly property bool use24: ResultText.use24Hour()
    spacing: 14

    Text {
        textFormat: Text.PlainText
        objectName: "recent-empty"
        visible: recent.items.length === 0
        width: parent.width
        topPadding: 24
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
        text: "Measures ping, jitter, download and upload using Cloudflare\u2019s global network"
        color: Theme.onSurface
        font: TextFit.styled(Theme.bodyLarge, { scale: TextFit.platformScale })
    }

    GlassCard {
        id: card
        visible: recent.items.length > 0
        width: parent.width
        implicitHeight: list.implicitHeight + topPadding + bottomPadding
        readonly property real inner: width - leftPadding - rightPadding
        readonly property var times: recent.shown.map(r => Format.formatWhen(r.at, recent.use24, false))
        // One scale for every row: the widest time must fit its 5 of 14 parts.
        readonly property real rowScale: inner > 0 ? TextFit.fit(times, Theme.bodyMedium, (inner - 26) * 5 / 14, TextFit.platformScale)
                                                   : TextFit.platformScale
        function scaled(f) { return TextFit.styled(f, { pixelSize: Math.max(1, Math.round(f.pixelSize * card.rowScale)) }) }

        Column {
            id: list
            width: parent.width
            spacing: 10
            Item {
                width: parent.width
                height: heading.implicitHeight + 2
                Text {
                    id: heading
                    textFormat: Text.PlainText
                    text: "Recent tests"
                    color: Theme.onSurface
                    font: TextFit.styled(Theme.titleSmall, { weight: Font.Bold, scale: TextFit.platformScale })
                }
                Text {
                    textFormat: Text.PlainText
                    anchors.right: parent.right
                    anchors.verticalCenter: heading.verticalCenter
                    text: recent.unitText
                    color: Theme.onSurfaceVariant
                    font: TextFit.styled(Theme.labelMedium, { scale: TextFit.platformScale })
                }
            }
            Repeater {
                model: recent.shown
                delegate: Row {
                    id: row
                    required property var modelData
                    required property int index
                    objectName: "recent-row-" + index
                    width: list.width
                    height: Math.max(18, when.implicitHeight) + 4
                    readonly property real unitW: (width - 26) / 14
                    AppIcon {
                        icon: TextFit.networkIcon(row.modelData.net)
                        size: 16
                        color: Theme.onSurfaceVariant
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    Item { width: 10; height: 1 }
                    Text {
                        id: when
                        textFormat: Text.PlainText
                        width: row.unitW * 5
                        anchors.verticalCenter: parent.verticalCenter
                        text: card.times[row.index] || ""
                        color: Theme.onSurface
                        font: card.scaled(Theme.bodyMedium)
                        elide: Text.ElideRight
                    }
                    Text {
                        textFormat: Text.PlainText
                        width: row.unitW * 3
                        anchors.verticalCenter: parent.verticalCenter
                        text: "\u2193 " + Format.formatTestSpeed(recent.unit, row.modelData.download).value
                        color: Theme.downloadText
                        font: card.scaled(TextFit.styled(Theme.bodyMedium, { weight: Font.Bold }))
                        elide: Text.ElideRight
                    }
                    Text {
                        textFormat: Text.PlainText
                        width: row.unitW * 3
                        anchors.verticalCenter: parent.verticalCenter
                        text: "\u2191 " + Format.formatTestSpeed(recent.unit, row.modelData.upload).value
                        color: Theme.uploadText
                        font: card.scaled(TextFit.styled(Theme.bodyMedium, { weight: Font.Bold }))
                        elide: Text.ElideRight
                    }
                    Text {
                        textFormat: Text.PlainText
                        objectName: "recent-ping"
                        width: row.unitW * 3
                        anchors.verticalCenter: parent.verticalCenter
                        horizontalAlignment: Text.AlignRight
                        text: SpeedTestPage.recentPing(row.modelData.ping) + " ms"
                        color: Theme.onSurfaceVariant
                        font: card.scaled(Theme.bodyMedium)
                        elide: Text.ElideRight
                    }
                }
            }
        }
    }

    Text {
        textFormat: Text.PlainText
        objectName: "recent-hint"
        width: parent.width
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
        text: "Click GO or press Ctrl+R to start a test"
        color: Theme.onSurfaceVariant
        font: TextFit.styled(Theme.bodyMedium, { scale: TextFit.platformScale })
    }
}
