pragma ComponentBehavior: Bound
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
    readonly property bool hasIp: result !== null && result !== undefined && result.ip !== null && result.ip !== undefined
    readonly property font valueFont: TextFit.styled(Theme.titleMedium, { weight: Font.ExtraBold, scale: TextFit.platformScale })
    spacing: 0

    // The speeds and times, then (after a divider) where the test ran.
    readonly property var figureRows: result ? [
        { key: "download", icon: "arrow-down", label: "Download", value: Format.formatTestSpeed(unit, result.download).text, tone: Theme.downloadText, toned: true },
        { key: "upload", icon: "arrow-up", label: "Upload", value: Format.formatTestSpeed(unit, result.upload).text, tone: Theme.uploadText, toned: true },
        { key: "ping", icon: "timer", label: "Ping", value: Format.formatMs(result.ping) + " ms", toned: false },
        { key: "jitter", icon: "activity", label: "Jitter", value: Format.formatMs(result.jitter) + " ms", toned: false }
    ] : []
    readonly property var placeRows: result ? [
        { key: "connection", icon: TextFit.networkIcon(result.net), label: "Connection", value: Format.networkLabel(result.net), toned: false },
        { key: "server", icon: "server", label: "Server", value: ResultText.serverText(result), toned: false }
    ].concat(hasIp ? [{ key: "ip", icon: "globe", label: "IP address", value: result.ip, toned: false }] : [])
     .concat([{ key: "data", icon: "list", label: "Data used", value: Format.formatBytes(result.dataUsed), toned: false }]) : []

    TextEdit {
        textFormat: TextEdit.PlainText
        objectName: "details-heading"
        width: details.width
        readOnly: true
        selectByMouse: details.selectable
        activeFocusOnPress: details.selectable
        wrapMode: Text.WordWrap
        text: details.result ? ResultText.heading(details.result.at, details.use24) : ""
        color: Theme.onSurface
        selectionColor: Theme.alpha(Theme.accent, 0.35)
        font: TextFit.styled(Theme.titleMedium, { weight: Font.Bold, scale: TextFit.platformScale })
    }
    Item { width: 1; height: 12 }

    Repeater {
        model: details.figureRows
        delegate: DetailRow {}
    }
    Item {
        visible: details.result !== null && details.result !== undefined
        width: details.width
        height: 24
        Rectangle { anchors.verticalCenter: parent.verticalCenter; width: parent.width; height: 1; color: Theme.hairline }
    }
    Repeater {
        model: details.placeRows
        delegate: DetailRow {}
    }

    // One value: the icon, then the label and the value side by side (wide form) or the label
    // above the value (compact form).
    component DetailRow: Item {
        id: line
        required property var modelData
        readonly property color tone: modelData.toned ? modelData.tone : Theme.onSurfaceVariant
        readonly property color valueTone: modelData.toned ? modelData.tone : Theme.onSurface
        objectName: "details-row-" + modelData.key
        width: details.width
        implicitHeight: details.compact ? Math.max(22, label.implicitHeight + value.implicitHeight) + 12
                                        : Math.max(20, label.implicitHeight, value.implicitHeight) + 16
        AppIcon {
            y: details.compact ? 6 + 2 : (line.height - height) / 2
            icon: line.modelData.icon
            size: 20
            color: line.tone
        }
        Text {
            id: label
            textFormat: Text.PlainText
            objectName: "details-label"
            x: 34
            y: details.compact ? 6 : (line.height - height) / 2
            width: details.compact ? line.width - x : Math.min(implicitWidth, details.width / 2)
            text: line.modelData.label
            color: Theme.onSurfaceVariant
            font: TextFit.styled(details.compact ? Theme.bodyMedium : Theme.bodyLarge, { scale: TextFit.platformScale })
            elide: Text.ElideRight
            maximumLineCount: 1
        }
        Text {
            id: value
            textFormat: Text.PlainText
            objectName: "details-value"
            x: details.compact ? label.x : label.x + label.width + 16
            y: details.compact ? label.y + label.height : (line.height - height) / 2
            width: line.width - x
            horizontalAlignment: details.compact ? Text.AlignLeft : Text.AlignRight
            // An IPv6 address may break only between its groups (after a colon), never inside
            // one; other values wrap anywhere.
            readonly property bool address: line.modelData.key === "ip"
            wrapMode: address ? Text.WordWrap : Text.Wrap
            maximumLineCount: address ? 3 : 2
            elide: Text.ElideRight
            text: address ? String(line.modelData.value || "").replace(/:/g, ":\u200B") : (line.modelData.value || "")
            color: line.valueTone
            font: details.valueFont
        }
    }
}
