import QtQuick
import Velmora

// Today's usage of one of the meter's buckets: mobile data, or Wi‑Fi and Ethernet.
GlassCard {
    id: tile
    property string kind: "wifi"     // "mobile" or "wifi"
    property real rxBytes: 0
    property real txBytes: 0
    readonly property bool mobile: kind === "mobile"
    readonly property color tint: mobile ? Theme.accent : Theme.upload

    implicitHeight: column.implicitHeight + topPadding + bottomPadding
    height: implicitHeight

    function nb(text) { return text.replace(/ /g, "\u00a0") }

    Column {
        id: column
        width: parent.width
        spacing: 6
        Row {
            width: parent.width
            spacing: 8
            AppIcon {
                icon: tile.mobile ? TextFit.networkIcon("mobile") : "wifi"
                size: 18; width: 18; height: 18
                color: tile.tint
                strokeWidth: 2
                anchors.verticalCenter: parent.verticalCenter
            }
            Text {
                textFormat: Text.PlainText
                width: parent.width - 26
                anchors.verticalCenter: parent.verticalCenter
                text: tile.mobile ? "Mobile" : "Wi\u2011Fi & Ethernet"
                font: TextFit.styled(Theme.labelLarge, { weight: Font.Bold, scale: TextFit.platformScale })
                color: Theme.onSurfaceVariant
                elide: Text.ElideRight
                maximumLineCount: 1
            }
        }
        AnimatedValue {
            objectName: tile.objectName + "-total"
            width: parent.width
            value: tile.rxBytes + tile.txBytes
            style: TextFit.styled(Theme.titleLarge, { weight: Font.ExtraBold })
            maximumLineCount: 1
            fontSizeMode: Text.HorizontalFit
            minimumPixelSize: 10
        }
        Text {
            textFormat: Text.PlainText
            objectName: tile.objectName + "-split"
            width: parent.width
            text: tile.nb("\u2193 " + Format.formatBytes(tile.rxBytes)) + "   " + tile.nb("\u2191 " + Format.formatBytes(tile.txBytes))
            font: TextFit.styled(Theme.labelMedium, { scale: TextFit.platformScale })
            color: Theme.onSurfaceVariant
            wrapMode: Text.WordWrap
        }
    }
}
