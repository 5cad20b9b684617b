pragma ComponentBehavior: Bound
import QtQuick
import Velmora

// After a test: what the connection is good for, and the network and data used.
Column {
    id: footer
    objectName: "done-footer"
    property var test: null
    readonly property var result: test ? test.lastResult : null
    readonly property bool hasResult: result !== null && result !== undefined
    spacing: 10

    // Runs from 0 to 1 once, as the block comes in.
    property real t
    opacity: t
    transform: Translate { y: (1 - footer.t) * 0.15 * footer.height }
    NumberAnimation on t { from: 0; to: 1; duration: Theme.contentSwapMs; easing.type: Easing.OutCubic }

    // The chips in as few lines as the footer's width allows, 8 apart, each line centred.
    Item {
        id: ratings
        objectName: "quality-row"
        visible: footer.hasResult
        width: parent.width
        height: linesHeight
        readonly property real spacing: 8
        property real linesHeight: 0
        function arrange() {
            const lines = []
            let line = []
            let used = 0
            for (let i = 0; i < children.length; ++i) {
                const c = children[i]
                if (!(c.implicitWidth > 0)) continue
                if (line.length > 0 && used + spacing + c.implicitWidth > width) {
                    lines.push({ chips: line, width: used })
                    line = []
                    used = 0
                }
                used += (line.length > 0 ? spacing : 0) + c.implicitWidth
                line.push(c)
            }
            if (line.length > 0) lines.push({ chips: line, width: used })
            let y = 0
            for (const l of lines) {
                let x = (width - l.width) / 2
                let tallest = 0
                for (const c of l.chips) {
                    c.x = x
                    c.y = y
                    x += c.implicitWidth + spacing
                    tallest = Math.max(tallest, c.implicitHeight)
                }
                y += tallest + spacing
            }
            linesHeight = lines.length > 0 ? y - spacing : 0
        }
        onWidthChanged: arrange()
        Repeater {
            model: footer.hasResult ? SpeedTestPage.ratings(footer.result.download, footer.result.upload,
                                                            footer.result.ping, footer.result.jitter) : []
            delegate: Item {
                id: chip
                required property var modelData
                readonly property color tone: modelData.worst ? Theme.error : Theme.accent
                readonly property color textTone: modelData.worst ? Theme.error : Theme.accentText
                objectName: "quality-" + modelData.label
                implicitWidth: chipRow.implicitWidth + 24
                implicitHeight: chipRow.implicitHeight + 14
                width: implicitWidth
                height: implicitHeight
                onImplicitWidthChanged: ratings.arrange()
                Component.onCompleted: ratings.arrange()
                Rectangle {
                    anchors.fill: parent
                    radius: height / 2
                    color: Qt.rgba(chip.tone.r, chip.tone.g, chip.tone.b, 0.12)
                }
                Row {
                    id: chipRow
                    anchors.centerIn: parent
                    spacing: 6
                    AppIcon {
                        icon: chip.modelData.label === "Streaming" ? "tv" : chip.modelData.label === "Gaming" ? "gamepad-2" : "video"
                        size: 16
                        strokeWidth: 2.2
                        color: chip.tone
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    Text {
                        textFormat: Text.PlainText
                        text: chip.modelData.label
                        color: Theme.onSurfaceVariant
                        font: TextFit.styled(Theme.labelMedium, { scale: TextFit.platformScale })
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    Text {
                        textFormat: Text.PlainText
                        objectName: "quality-rating"
                        text: chip.modelData.rating
                        color: chip.textTone
                        font: TextFit.styled(Theme.labelLarge, { weight: Font.ExtraBold, scale: TextFit.platformScale })
                        anchors.verticalCenter: parent.verticalCenter
                    }
                }
            }
        }
    }
    Text {
        textFormat: Text.PlainText
        objectName: "done-network"
        visible: footer.hasResult
        width: parent.width
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
        text: footer.hasResult ? Format.networkLabel(footer.result.net) + " \u00B7 " + Format.formatBytes(footer.result.dataUsed) + " used" : ""
        color: Theme.onSurfaceVariant
        font: TextFit.styled(Theme.bodySmall, { scale: TextFit.platformScale })
    }
}
