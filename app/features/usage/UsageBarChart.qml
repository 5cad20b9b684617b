pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Velmora

// The chart card: a headline with the selected bar's details, then one bar per day or month,
// two stacked parts each. The page makes a new card when the period or the filter changes,
// so the bars grow in again.
GlassCard {
    id: card
    objectName: "usage-chart"
    required property UsageScreenState usage
    property real chartHeight: LayoutRules.usageChartCompactHeight

    // Read again whenever the buckets, the filter, the split or the selection change: the
    // arguments are what the bindings depend on.
    function barsFor(buckets, filter, split) { return usage.bars() }
    function headlineFor(selected, bars) { return usage.headline() }
    readonly property var bars: barsFor(usage.buckets, usage.effectiveFilter, usage.split)
    readonly property int count: bars.length
    readonly property int selected: usage.selected < count ? usage.selected : -1
    readonly property string headline: headlineFor(usage.selected, bars)
    readonly property real labelScale: Math.min(1.5, TextFit.platformScale)
    readonly property real labelLine: 10 * labelScale * 1.4

    height: column.implicitHeight + topPadding + bottomPadding

    PacedProgress { id: grow; duration: 900; Component.onCompleted: restart() }

    function easeOutBack(x) {
        const c1 = 1.70158
        const c3 = c1 + 1
        return 1 + c3 * Math.pow(x - 1, 3) + c1 * Math.pow(x - 1, 2)
    }

    Column {
        id: column
        width: parent.width
        spacing: 14

        Text {
            id: headlineText
            textFormat: Text.PlainText
            objectName: "usage-headline"
            width: parent.width
            text: card.headline
            font: TextFit.styled(Theme.labelLarge, { weight: Font.Bold, scale: TextFit.platformScale })
            color: card.selected >= 0 && !card.usage.allEmpty ? Theme.onSurface : Theme.onSurfaceVariant
            wrapMode: Text.WordWrap
            // The new text fades in over the old one's place.
            onTextChanged: fadeIn.restart()
            NumberAnimation { id: fadeIn; target: headlineText; property: "opacity"; from: 0; to: 1; duration: 200 }
        }

        Row {
            id: slots
            objectName: "usage-bars"
            width: parent.width
            height: card.chartHeight
            readonly property real slotWidth: card.count > 0 ? width / card.count : 0
            readonly property real barWidth: slotWidth * (card.count > 12 ? 0.62 : 0.5)
            readonly property real barArea: height - 6 - card.labelLine
            // One Tab stop for the chart. Left and Right select the bar before or after the
            // selected one (starting from the last), Home and End the first and the last; Enter
            // or Space acts as a click on the selected bar (the last when none is), Escape
            // clears the selection.
            activeFocusOnTab: card.count > 0
            Accessible.role: Accessible.Chart
            Accessible.name: card.headline
            function moveTo(i) { if (i !== card.selected) card.usage.select(i) }
            Keys.onPressed: (event) => {
                const last = card.count - 1
                const at = card.selected
                if (event.key === Qt.Key_Left) slots.moveTo(at >= 0 ? Math.max(0, at - 1) : last)
                else if (event.key === Qt.Key_Right) slots.moveTo(at >= 0 ? Math.min(last, at + 1) : last)
                else if (event.key === Qt.Key_Home) slots.moveTo(0)
                else if (event.key === Qt.Key_End) slots.moveTo(last)
                else if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Space)
                    card.usage.select(at >= 0 ? at : last)
                else if (event.key === Qt.Key_Escape && at >= 0) card.usage.select(at)
                else return
                event.accepted = true
            }
            Repeater {
                model: card.bars
                delegate: Item {
                    id: slot
                    required property var modelData
                    required property int index
                    objectName: "bar-" + index
                    width: slots.slotWidth
                    height: slots.height
                    readonly property bool dimmed: card.selected >= 0 && card.selected !== index
                    readonly property real progress: Math.max(0, Math.min(1, 1.4 * grow.linear - 0.4 * index / card.count))
                    readonly property real k: card.easeOutBack(slot.progressEased)
                    // The growth runs on an ease-out curve; each bar springs on its own part of it.
                    readonly property real progressEased: Math.max(0, Math.min(1, 1.4 * grow.value - 0.4 * index / card.count))
                    readonly property real h: slots.barArea
                    readonly property real rawFirst: modelData.first * h * k
                    readonly property real rawSecond: modelData.second * h * k
                    readonly property real squeeze: rawFirst + rawSecond > h ? h / (rawFirst + rawSecond) : 1
                    readonly property real firstHeight: Math.max(0, rawFirst * squeeze)
                    readonly property real secondHeight: Math.max(0, rawSecond * squeeze)
                    readonly property string tip: modelData.tip

                    Accessible.role: Accessible.Button
                    Accessible.name: tip
                    Accessible.checkable: true
                    Accessible.checked: card.selected === index
                    Accessible.onPressAction: card.usage.select(index)

                    UsageBar {
                        id: bar
                        objectName: "bar-shape"
                        width: slots.barWidth
                        height: Math.min(slot.h, Math.max(4, slot.firstHeight + slot.secondHeight))
                        x: (slot.width - width) / 2
                        y: slot.h - height
                        firstHeight: slot.firstHeight
                        secondHeight: slot.secondHeight
                        firstColor: Theme.accent
                        secondColor: Theme.upload
                        trackColor: Qt.rgba(Theme.onSurface.r, Theme.onSurface.g, Theme.onSurface.b, 0.06)
                        opacity: slot.dimmed ? 0.35 : 1
                        Behavior on opacity { NumberAnimation { duration: 200 } }
                    }
                    FocusRing {
                        shown: slots.activeFocus && (card.selected === slot.index || (card.selected < 0 && slot.index === card.count - 1))
                        outset: 2
                        cornerRadius: 8
                    }
                    Text {
                        textFormat: Text.PlainText
                        objectName: "bar-label"
                        anchors.horizontalCenter: parent.horizontalCenter
                        y: slot.h + 6
                        height: card.labelLine
                        text: slot.modelData.axis
                        font: TextFit.styled(Theme.labelSmall, { pixelSize: 10 * card.labelScale })
                        color: Theme.onSurfaceVariant
                        verticalAlignment: Text.AlignVCenter
                    }
                    MouseArea {
                        id: hover
                        anchors.fill: parent
                        hoverEnabled: true
                        cursorShape: Qt.PointingHandCursor
                        onClicked: card.usage.select(slot.index)
                    }
                    // Over the bars, never above the slot, where the headline is.
                    AppToolTip { shown: hover.containsMouse; delay: 300; text: slot.tip; aboveY: bar.y }
                }
            }
        }
    }
}
