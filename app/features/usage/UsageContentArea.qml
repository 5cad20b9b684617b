pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Velmora

// The content below the summary: the spinner, the chart card or the table. A new one fades in
// and slides up whenever its kind, the period, the filter or the split changes, while the one
// it replaces fades out over it and is then dropped. Each entry holds its key for life, so a
// new key makes a new card; the newest comes first, where lookups find it.
Item {
    id: area
    required property UsageScreenState usage
    property real chartHeight: LayoutRules.usageChartCompactHeight
    // Whether the spinner turns (the page's animations are allowed).
    property bool spinning: true

    readonly property string kind: usage.loading ? "loading" : usage.view === UsageView.Chart ? "chart" : "table"
    readonly property string key: usage.loading ? "loading"
        : usage.view === UsageView.Chart ? "chart|" + usage.title + "|" + usage.effectiveFilter
        : "table|" + usage.title + "|" + usage.effectiveFilter + "|" + usage.split
    // As high as the newest entry; an older one fading out may reach below.
    height: {
        void shown.count
        const newest = shown.itemAt(0)
        return newest ? newest.height : 0
    }
    ListModel { id: entries }
    function push() {
        if (entries.count > 0 && entries.get(0).key === key) return
        entries.insert(0, { key: key, kind: kind, first: entries.count === 0 })
    }
    // Later: not from inside the leaving entry's own animation.
    property var leaving: []
    function drop(leavingKey) {
        leaving = leaving.concat([leavingKey])
        dropLater.restart()
    }
    Timer {
        id: dropLater
        interval: 0
        onTriggered: {
            for (const k of area.leaving) {
                for (let i = entries.count - 1; i > 0; --i) {
                    if (entries.get(i).key === k) {
                        entries.remove(i)
                        break
                    }
                }
            }
            area.leaving = []
        }
    }
    onKeyChanged: push()
    Component.onCompleted: push()

    Repeater {
        id: shown
        model: entries
        delegate: Item {
            id: entry
            required property string key
            required property string kind
            required property bool first
            required property int index
            width: area.width
            height: holder.height
            // A leaving entry lies under the new one and takes no input.
            z: -index
            enabled: index === 0
            // In: 0 to 1 when made (at once for the page's first content); out: 1 to 0 once a
            // newer entry has come.
            property real t: first ? 1 : 0
            property real out: 1
            opacity: t * out
            NumberAnimation on t { running: !entry.first; from: 0; to: 1; duration: Theme.contentSwapMs }
            onIndexChanged: if (index > 0 && !leave.running) leave.start()
            SequentialAnimation {
                id: leave
                NumberAnimation { target: entry; property: "out"; to: 0; duration: Theme.contentSwapMs }
                ScriptAction { script: area.drop(entry.key) }
            }

            Column {
                id: holder
                width: parent.width
                y: (1 - entry.t) * 0.04 * height
                Repeater {
                    model: entry.kind === "loading" ? [entry.key] : []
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
                    model: entry.kind === "chart" ? [entry.key] : []
                    delegate: UsageBarChart {
                        required property string modelData
                        width: holder.width
                        usage: area.usage
                        chartHeight: area.chartHeight
                    }
                }
                Repeater {
                    model: entry.kind === "table" ? [entry.key] : []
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
    }
}
