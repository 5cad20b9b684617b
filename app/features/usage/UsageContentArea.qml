pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Velmora

// The content below the summary: the spinner, the chart card or the table. A new one fades in
// and slides up whenever its kind, the period, the filter or the split changes: each kind's
// repeater holds the key (its one model entry) while it is shown, so a new key makes a new card.
Item {
    id: area
    required property UsageScreenState usage
    property real chartHeight: LayoutRules.usageChartCompactHeight
    // Whether the spinner turns (the page's animations are allowed).
    property bool spinning: true

    readonly property string kind: usage.loading ? "loading" : usage.view === 0 ? "chart" : "table"
    readonly property string key: usage.loading ? "loading"
        : usage.view === 0 ? "chart|" + usage.title + "|" + usage.effectiveFilter
        : "table|" + usage.title + "|" + usage.effectiveFilter + "|" + usage.split
    height: holder.height
    property real t: 1
    onKeyChanged: fade.restart()
    NumberAnimation { id: fade; target: area; property: "t"; from: 0; to: 1; duration: Theme.contentSwapMs }

    Column {
        id: holder
        width: parent.width
        opacity: area.t
        y: (1 - area.t) * 0.04 * height

        Repeater {
            model: area.kind === "loading" ? [area.key] : []
            delegate: Item {
                required property string modelData
                objectName: "usage-loading"
                width: holder.width
                height: 220
                BusyIndicator {
                    anchors.centerIn: parent
                    running: area.spinning
                }
                Text {
                    textFormat: Text.PlainText
                    objectName: "usage-error"
                    visible: area.usage.failed
                    anchors.horizontalCenter: parent.horizontalCenter
                    anchors.top: parent.verticalCenter
                    anchors.topMargin: 40
                    width: parent.width - 40
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WordWrap
                    text: "The usage data could not be read. Trying again shortly."
                    font: TextFit.styled(Theme.bodySmall, { scale: TextFit.platformScale })
                    color: Theme.onSurfaceVariant
                }
            }
        }
        Repeater {
            model: area.kind === "chart" ? [area.key] : []
            delegate: UsageBarChart {
                required property string modelData
                width: holder.width
                usage: area.usage
                chartHeight: area.chartHeight
            }
        }
        Repeater {
            model: area.kind === "table" ? [area.key] : []
            delegate: UsageTable {
                required property string modelData
                width: holder.width
                usage: area.usage
                filter: area.usage.effectiveFilter
                split: area.usage.split
            }
        }
    }
}
