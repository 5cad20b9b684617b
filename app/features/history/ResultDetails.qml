import QtQuick
import Velmora

// Every value of one saved result, in rows of icon, label and value. It does not scroll by
// itself; its hosts scroll it. Compact (label above value) when narrow for the text size.
Column {
    id: details
    objectName: "result-details"
    required property var result
    required property int unit
    property bool selectable: false
    readonly property bool use24: ResultText.use24Hour()
    readonly property bool compact: width < 300 * Math.max(1, Math.min(2, TextFit.platformScale))
    readonly property bool hasIp: result && result.ip !== null && result.ip !== undefined
    spacing: 0

    readonly property var rows: result ? [
        { key: "download", icon: "arrow-down", label: "Download", value: Format.formatTestSpeed(unit, result.download).text, tone: Theme.downloadText, toned: true },
        { key: "upload", icon: "arrow-up", label: "Upload", value: Format.formatTestSpeed(unit, result.upload).text, tone: Theme.uploadText, toned: true },
        { key: "ping", icon: "timer", label: "Ping", value: Format.formatMs(result.ping) + " ms", toned: false },
        { key: "jitter", icon: "activity", label: "Jitter", value: Format.formatMs(result.jitter) + " ms", toned: false },
        { key: "divider" },
        { key: "connection", icon: TextFit.networkIcon(result.net), label: "Connection", value: Format.networkLabel(result.net), toned: false },
        { key: "server", icon: "server", label: "Server", value: ResultText.serverText(result.server), toned: false }
    ].concat(hasIp ? [{ key: "ip", icon: "globe", label: "IP address", value: result.ip, toned: false }] : [])
     .concat([{ key: "data", icon: "list", label: "Data used", value: Format.formatBytes(result.dataUsed), toned: false }]) : []

    TextEdit {
        objectName: "details-heading"
        width: details.width
        readOnly: true
        selectByMouse: details.selectable
        activeFocusOnPress: details.selectable
        wrapMode: Text.WordWrap
        text: details.result ? ResultText.heading(details.result.at, details.use24) : ""
        color: Theme.onSurface
        selectionColor: Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.35)
        font: TextFit.styled(Theme.titleMedium, { weight: Font.Bold })
    }
    Item { width: 1; height: 12 }

    Repeater {
        model: details.rows
        delegate: Loader {
            required property var modelData
            width: details.width
            sourceComponent: modelData.key === "divider" ? divider : (details.compact ? compactRow : wideRow)
            property var row: modelData
        }
    }

    Component {
        id: divider
        Item {
            implicitHeight: 24
            Rectangle { anchors.verticalCenter: parent.verticalCenter; width: parent.width; height: 1; color: Theme.hairline }
        }
    }
    Component {
        id: wideRow
        Item {
            objectName: "details-row-" + row.key
            implicitHeight: Math.max(20, label.implicitHeight, value.implicitHeight) + 16
            AppIcon {
                id: rowIcon
                anchors.verticalCenter: parent.verticalCenter
                icon: row.icon
                size: 20
                color: row.toned ? row.tone : Theme.onSurfaceVariant
            }
            Text {
                id: label
                x: 34
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, details.width / 2)
                text: row.label
                color: Theme.onSurfaceVariant
                font: Theme.bodyLarge
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            Text {
                id: value
                objectName: "details-value"
                anchors.verticalCenter: parent.verticalCenter
                x: label.x + label.width + 16
                width: parent.width - x
                horizontalAlignment: Text.AlignRight
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                text: row.value || ""
                color: row.toned ? row.tone : Theme.onSurface
                font: TextFit.styled(Theme.titleMedium, { weight: Font.ExtraBold })
            }
        }
    }
    Component {
        id: compactRow
        Item {
            objectName: "details-row-" + row.key
            implicitHeight: Math.max(22, col.implicitHeight) + 12
            AppIcon {
                y: 6 + 2
                icon: row.icon
                size: 20
                color: row.toned ? row.tone : Theme.onSurfaceVariant
            }
            Column {
                id: col
                x: 34
                y: 6
                width: parent.width - x
                Text {
                    width: parent.width
                    text: row.label
                    color: Theme.onSurfaceVariant
                    font: Theme.bodyMedium
                    elide: Text.ElideRight
                }
                Text {
                    objectName: "details-value"
                    width: parent.width
                    text: row.value || ""
                    color: row.toned ? row.tone : Theme.onSurface
                    font: TextFit.styled(Theme.titleMedium, { weight: Font.ExtraBold })
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                }
            }
        }
    }
}
